#include "cli/report_command.h"

#include <iostream>
#include <string_view>

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "journal/journal_file.h"
#include "plan/plan_check.h"
#include "plan/plan_file.h"
#include "report/report_file.h"
#include "report/report_fonts.h"
#include "report/report_sources.h"

namespace velmora::cli {
namespace {

struct ReportOptions {
    SearchSettings settings;
    OutputFormat format = OutputFormat::kTable;
    QString output;
    std::string planPath;
    std::string since;
    std::string site;
    ReportPaper paper = ReportPaper::kA4;
};

std::optional<std::string> ReadReportOptions(const QCommandLineParser& parser,
                                             ReportOptions& options) {
    if (auto stray = StrayWords(parser, 0)) {
        return stray;
    }
    if (auto error = ReadSearchSettings(parser, options.settings)) {
        return error;
    }
    if (auto error = ReadOutputFormat(parser, options.format)) {
        return error;
    }
    options.output = parser.value(QStringLiteral("output"));
    if (options.output.isEmpty()) {
        return "name the report to write with -o FILE";
    }
    const std::string paper = parser.value(QStringLiteral("paper")).toStdString();
    if (const auto parsed = ParseReportPaper(paper)) {
        options.paper = *parsed;
    } else {
        return "--paper takes a4 or letter, not '" + paper + "'";
    }
    if (auto error = ReadSinceDay(parser, options.since)) {
        return error;
    }
    options.site = parser.value(QStringLiteral("site")).toStdString();
    options.planPath = parser.value(QStringLiteral("plan")).toStdString();
    return std::nullopt;
}

void WriteSummary(std::ostream& out, const ReportOptions& options, const Report& report,
                  const ReportWritten& written) {
    const std::string file = options.output.toStdString();
    const std::string kind = written.html ? "html" : "pdf";
    const std::size_t lines = static_cast<std::size_t>(
        std::count(report.journalJsonl.begin(), report.journalJsonl.end(), '\n'));
    switch (options.format) {
        case OutputFormat::kJson:
            WriteJson(out, {{"report",
                             {{"file", file},
                              {"format", kind},
                              {"pages", written.pages},
                              {"cameras", report.counts.cameras},
                              {"changes", report.counts.changes},
                              {"verified", report.counts.verified},
                              {"journal_lines", lines}}}});
            break;
        case OutputFormat::kCsv:
            WriteCsvLine(out, {"file", "format", "pages", "cameras", "changes", "verified",
                               "journal_lines"});
            WriteCsvLine(
                out, {file, kind, std::to_string(written.pages),
                      std::to_string(report.counts.cameras), std::to_string(report.counts.changes),
                      std::to_string(report.counts.verified), std::to_string(lines)});
            break;
        case OutputFormat::kTable:
            WriteAlignedTable(
                out, {"FILE", "FORMAT", "PAGES", "CAMERAS", "CHANGES", "VERIFIED", "JOURNAL"},
                {{file, kind, std::to_string(written.pages), std::to_string(report.counts.cameras),
                  std::to_string(report.counts.changes), std::to_string(report.counts.verified),
                  std::to_string(lines)}});
            break;
    }
}

// Read once the cameras are known: only their lines are kept. False when it cannot be read.
bool ReadJournalOf(const std::filesystem::path& path, ReportInput& input) {
    ReportJournal journal = ReadReportJournal(path, input.cameras, input.facts.since);
    if (!journal.error.empty()) {
        std::cerr << "velmora-cli: " << journal.error << '\n';
        return false;
    }
    if (journal.malformedLines > 0) {
        std::cerr << "velmora-cli: " << SkippedLinesNotice(journal.malformedLines, path) << '\n';
    }
    input.journal = std::move(journal.part);
    return true;
}

}  // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "report") {
        // Whatever the session offers: the pages are drawn the same everywhere.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunReportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Searches and writes a handover report of the cameras found: a first page with the "
        "site, the time, this PC, the cameras to look at with the reason, the counts and a "
        "signature block; one row per camera by label, then IP; with --plan how plan and site "
        "differ; the journal's changes of these cameras with their outcomes, read from --since "
        "on. A PDF carries journal.jsonl (its newest 64 MiB of lines) and cameras.csv as "
        "attached files. Exit 0 written, 2 when the file cannot be written (nothing "
        "half-written is left)."));
    AddCommandOptions(parser, CliCommand::kReport);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("report"))) {
        return *exit;
    }
    ReportOptions options;
    if (const auto error = ReadReportOptions(parser, options)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return kExitBadUsage;
    }
    // Everything that can refuse the report does so before the search.
    const QFileInfo target(options.output);
    if (!target.absoluteDir().exists()) {
        std::cerr << "velmora-cli: cannot write " << options.output.toStdString() << ": no folder "
                  << target.absolutePath().toStdString() << '\n';
        return kExitBadUsage;
    }
    PlanReadResult plan;
    if (!options.planPath.empty()) {
        plan = ReadPlanFile(options.planPath);
        if (plan.failure) {
            std::cerr << "velmora-cli: " << options.planPath << ": "
                      << FormatPlanIssue(*plan.failure) << '\n';
            return kExitBadUsage;
        }
    }
    const std::filesystem::path journalPath = DefaultJournalPath();
    if (const std::string problem = JournalReadProblem(journalPath); !problem.empty()) {
        // A report without the changes made would read as if there were none.
        std::cerr << "velmora-cli: " << problem << '\n';
        return kExitBadUsage;
    }
    if (const auto warning = LoadReportFonts()) {
        std::cerr << "velmora-cli: " << *warning << '\n';
    }

    StopSignals stop;
    SendSocket sender(options.settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    CameraIntake model(ReportingAckSender(sender));
    const auto watch = [&stop](SearchCycle& cycle) { EndSearchOnStop(cycle, stop); };
    if (const auto error = RunSearchCycle(sender, model, options.settings.timing, watch)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    if (stop.signal() != 0) {
        std::cerr << "velmora-cli: stopped; no report written\n";
        return stop.exitCode();
    }

    ReportInput input;
    input.facts = MakeReportFacts(options.site, DescribeChosenCards(sender.Cards().cards.chosen),
                                  options.since, QDateTime::currentDateTime());
    input.cameras = ReportCamerasOf(model.directory());
    if (!options.planPath.empty()) {
        std::vector<SearchPacket> listed;
        for (const ReportCamera& camera : input.cameras) {
            listed.push_back(camera.record);
        }
        input.plan = CheckPlan(plan.plan, listed, model.cameras().localSubnets());
    }
    if (!ReadJournalOf(journalPath, input)) {
        return kExitBadUsage;
    }
    const Report report = BuildReport(std::move(input));
    const ReportWritten written = WriteReportFile(report, options.output, options.paper, [&stop] {
        // A signal that came while the pages were drawn is read here.
        QCoreApplication::processEvents();
        return stop.signal() == 0;
    });
    if (written.error) {
        std::cerr << "velmora-cli: " << *written.error << '\n';
        return kExitBadUsage;
    }
    if (stop.signal() != 0) {
        std::cerr << "velmora-cli: stopped; no report written\n";
        return stop.exitCode();
    }
    WriteSummary(std::cout, options, report, written);
    return kExitDone;
}

}  // namespace velmora::cli
