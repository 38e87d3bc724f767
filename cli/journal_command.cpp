#include "cli/journal_command.h"

#include <iostream>

#include <QCommandLineParser>

#include "cli/camera_output.h"
#include "cli/command_line.h"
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
    parser.addOption({QStringLiteral("since"),
                      QStringLiteral("Only lines from this UTC day on (YYYY-MM-DD)."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("mac"), QStringLiteral("Only lines of this camera."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("table, json or csv. json: {\"entries\": [...]}."),
                      QStringLiteral("FORMAT"), QStringLiteral("table")});
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("journal"))) {
        return *exit;
    }
    JournalFilter filter;
    OutputFormat format{};
    std::optional<std::string> usageError = StrayWords(parser, 0);
    if (!usageError && parser.isSet(QStringLiteral("since"))) {
        filter.since = parser.value(QStringLiteral("since")).toStdString();
        if (!IsDateText(filter.since)) {
            usageError =
                "--since takes a date that exists, as YYYY-MM-DD, not '" + filter.since + "'";
        }
    }
    if (!usageError && parser.isSet(QStringLiteral("mac"))) {
        const std::string text = parser.value(QStringLiteral("mac")).toStdString();
        filter.mac = ParseStrictMac(text);
        if (!filter.mac) {
            usageError = "'" + text + "' is not a MAC address";
        }
    }
    if (!usageError &&
        !ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), format)) {
        usageError = "--format takes table, json or csv";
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
