#include "cli/cli_journal.h"

#include <iostream>

namespace velmora::cli {

CliJournal::CliJournal() : m_writer(DefaultJournalPath(), "velmora-cli") {}

void CliJournal::Append(const JournalEntry& entry) {
    if (const auto warning = m_writer.Append(entry)) {
        std::cerr << "velmora-cli: " << *warning << '\n';
    }
}

void CliJournal::AppendResult(std::string_view command, const CameraResult& result,
                              std::string_view label) {
    JournalEntry entry;
    entry.command = command;
    entry.mac = result.mac;
    entry.label = label;
    entry.result = result.status;
    entry.detail = result.detail;
    Append(entry);
}

}  // namespace velmora::cli
