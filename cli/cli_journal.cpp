#include "cli/cli_journal.h"

#include <iostream>

namespace velmora::cli {

CliJournal::CliJournal() : m_writer(DefaultJournalPath(), "velmora-cli") {}

void CliJournal::Append(const JournalEntry& entry) {
    if (const auto warning = m_writer.Append(entry)) {
        std::cerr << "velmora-cli: " << *warning << '\n';
    }
}

}  // namespace velmora::cli
