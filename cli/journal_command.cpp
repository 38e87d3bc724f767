#include "cli/journal_command.h"

#include <iostream>

#include <QCommandLineParser>

#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/stop_signals.h"
#include "journal/journal_file.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

std::vector<std::string> Fields(const JournalEntry& entry) {
    return {entry.time,
            entry.program,
            entry.command,
            entry.mac,
            entry.label,
            JournalSettingsText(entry.before),
            JournalSettingsText(entry.asked),
            entry.result,
            entry.detail};
}

void WriteEntries(const std::vector<JournalEntry>& entries, OutputFormat format) {
    const std::vector<std::string> titles = {"time",   "program", "command", "mac",   "label",
                                             "before", "asked",   "result",  "detail"};
    switch (format) {
        case OutputFormat::kJson: {
            nlohmann::ordered_json lines = nlohmann::ordered_json::array();
            for (const JournalEntry& entry : entries) {
                lines.push_back(nlohmann::ordered_json::parse(FormatJournalLine(entry)));
            }
            WriteJson(std::cout, {{"entries", std::move(lines)}});
            break;
        }
        case OutputFormat::kCsv:
            WriteCsvLine(std::cout, titles);
            for (const JournalEntry& entry : entries) {
                WriteCsvLine(std::cout, Fields(entry));
            }
            break;
        case OutputFormat::kTable: {
            std::vector<std::vector<std::string>> rows;
            for (const JournalEntry& entry : entries) {
                rows.push_back(Fields(entry));
            }
            std::vector<std::string> upper;
            for (std::string title : titles) {
                for (char& c : title) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                upper.push_back(title);
            }
            WriteAlignedTable(std::cout, upper, rows);
            break;
        }
    }
}

}  // namespace

int RunJournalCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the journal of the requests that changed cameras and their verifications, "
        "from $XDG_STATE_HOME/velmora/journal.jsonl (~/.local/state/velmora/journal.jsonl)."));
    AddCommandOptions(parser, CliCommand::kJournal);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("journal"))) {
        return *exit;
    }
    JournalFilter filter;
    OutputFormat format{};
    std::optional<std::string> usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadSinceDay(parser, filter.since);
    }
    if (!usageError) {
        usageError = ReadMac(parser, filter.mac);
    }
    if (!usageError) {
        usageError = ReadOutputFormat(parser, format);
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    StopSignals stop;
    const std::filesystem::path path = DefaultJournalPath();
    if (path.empty()) {
        std::cerr << "velmora-cli: neither XDG_STATE_HOME nor HOME names the journal's place\n";
        return kExitBadUsage;
    }
    const JournalReadResult read = ReadJournal(path, filter);
    if (!read.error.empty()) {
        std::cerr << "velmora-cli: " << read.error << '\n';
        return kExitBadUsage;
    }
    if (read.malformedLines > 0) {
        std::cerr << "velmora-cli: " << SkippedLinesNotice(read.malformedLines, path) << '\n';
    }
    WriteEntries(read.entries, format);
    // The journal is read at once; a signal meanwhile is taken in here.
    stop.Poll();
    return stop.signal() != 0 ? stop.exitCode() : kExitDone;
}

}  // namespace velmora::cli
