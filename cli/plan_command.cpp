#include "cli/plan_command.h"

#include <iostream>
#include <tuple>

#include "cameras/camera_columns.h"
#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/plan_apply_command.h"
#include "cli/plan_command_session.h"
#include "cli/stop_signals.h"
#include "plan/plan_address_check.h"
#include "plan/plan_check.h"
#include "plan/plan_export.h"
#include "plan/plan_file.h"
#include "plan/plan_mac_check.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

constexpr const char* kPlanUsage =
    "usage: velmora-cli plan export|check|apply [options]\n"
    "  plan export [search options] [--format csv|json]\n"
    "  plan check PLAN.csv [search options] [--format table|json|csv]\n"
    "  plan apply PLAN.csv [search options] [--format table|json|csv]\n"
    "Each subcommand's --help lists its options.\n";

enum class PlanAction { kExport, kCheck, kApply };

std::string ChangesText(const PlannedCamera& camera) {
    std::string text;
    for (const FieldChange& change : camera.changes) {
        text += (text.empty() ? "" : "; ") + std::string(PlanFieldName(change.field)) + " " +
                change.now + " -> " + change.planned;
    }
    return text;
}

nlohmann::ordered_json IssuesJson(const std::vector<PlanIssue>& issues) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PlanIssue& issue : issues) {
        list.push_back({{"line", issue.line}, {"text", issue.text}});
    }
    return list;
}

void WriteCheck(std::ostream& out, const PlanCheck& check, OutputFormat format) {
    switch (format) {
        case OutputFormat::kJson: {
            nlohmann::ordered_json plan = nlohmann::ordered_json::array();
            for (const PlannedCamera& camera : check.cameras) {
                nlohmann::ordered_json changes = nlohmann::ordered_json::array();
                for (const FieldChange& change : camera.changes) {
                    changes.push_back({{"field", std::string(PlanFieldName(change.field))},
                                       {"now", change.now},
                                       {"planned", change.planned}});
                }
                plan.push_back({{"line", camera.line},
                                {"mac", FormatMacColumn(camera.mac)},
                                {"label", camera.label},
                                {"status", std::string(PlanStatusText(camera.status))},
                                {"changes", std::move(changes)}});
            }
            // The issues past the first of each kind are counted, not listed.
            WriteJson(out, {{"plan", std::move(plan)},
                            {"errors", IssuesJson(check.errors)},
                            {"more_errors", check.moreErrors},
                            {"warnings", IssuesJson(check.warnings)},
                            {"more_warnings", check.moreWarnings}});
            break;
        }
        case OutputFormat::kCsv:
            // One table: the planned cameras, then each finding as a row of its kind.
            WriteCsvLine(out, {"line", "mac", "label", "status", "detail"});
            for (const PlannedCamera& camera : check.cameras) {
                WriteCsvLine(
                    out, {std::to_string(camera.line), FormatMacColumn(camera.mac), camera.label,
                          std::string(PlanStatusText(camera.status)), ChangesText(camera)});
            }
            for (const auto& [kind, issues, more] :
                 {std::tuple{"error", &check.errors, check.moreErrors},
                  std::tuple{"warning", &check.warnings, check.moreWarnings}}) {
                for (const PlanIssue& issue : *issues) {
                    WriteCsvLine(out, {std::to_string(issue.line), "", "", kind, issue.text});
                }
                if (more > 0) {
                    WriteCsvLine(out, {"", "", "", kind, MoreIssuesText(more)});
                }
            }
            break;
        case OutputFormat::kTable: {
            std::vector<std::vector<std::string>> rows;
            for (const PlannedCamera& camera : check.cameras) {
                rows.push_back({std::to_string(camera.line), FormatMacColumn(camera.mac),
                                camera.label, std::string(PlanStatusText(camera.status)),
                                ChangesText(camera)});
            }
            WriteAlignedTable(out, {"LINE", "MAC", "LABEL", "STATUS", "CHANGES"}, rows);
            for (const auto& [title, issues, more] :
                 {std::tuple{"errors", &check.errors, check.moreErrors},
                  std::tuple{"warnings", &check.warnings, check.moreWarnings}}) {
                if (!issues->empty()) {
                    out << '\n' << title << ":\n";
                    for (const PlanIssue& issue : *issues) {
                        out << "  " << FormatPlanIssue(issue) << '\n';
                    }
                    if (more > 0) {
                        out << "  " << MoreIssuesText(more) << '\n';
                    }
                }
            }
            if (check.changesNothing()) {
                out << '\n' << kNothingToChange << '\n';
            }
            break;
        }
    }
}

void WriteExport(std::ostream& out, const std::vector<SearchPacket>& cameras, OutputFormat format) {
    const std::string csv = WritePlanCsv(cameras);
    if (format != OutputFormat::kJson) {
        out << csv;
        return;
    }
    // The same values as the CSV, so both read back the same.
    const PlanReadResult read = ReadPlan(csv);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const PlanRow& row : read.plan.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const PlanField field : kPlanFields) {
            object[std::string(PlanFieldName(field))] = row.field(field);
        }
        rows.push_back(std::move(object));
    }
    WriteJson(out, {{"cameras", std::move(rows)}});
}

int RunPlan(PlanAction action, const QStringList& arguments) {
    QCommandLineParser parser;
    QString name;
    QString positional;
    CliCommand command{};
    switch (action) {
        case PlanAction::kExport:
            name = QStringLiteral("plan export");
            command = CliCommand::kPlanExport;
            parser.setApplicationDescription(QStringLiteral(
                "Searches and writes a plan of the cameras as they are: one row per camera, "
                "every column filled, the label empty."));
            break;
        case PlanAction::kCheck:
            name = QStringLiteral("plan check");
            command = CliCommand::kPlanCheck;
            positional = QStringLiteral("PLAN.csv");
            parser.setApplicationDescription(QStringLiteral(
                "Searches, then shows each planned camera's status (change, same, missing) and "
                "every field that changes as now -> planned, then the plan's errors and "
                "warnings with their line numbers. Exit 1 on any error; 2 when the file cannot "
                "be read or parsed."));
            break;
        case PlanAction::kApply:
            name = QStringLiteral("plan apply");
            command = CliCommand::kPlanApply;
            positional = QStringLiteral("PLAN.csv");
            parser.setApplicationDescription(QStringLiteral(
                "Checks the plan and refuses on any error, sending nothing; otherwise sends "
                "each camera what it needs, five times 200 ms apart, every camera in the same "
                "rounds, then searches and verifies every planned camera by MAC. A plan that "
                "changes nothing sends nothing and says so."));
            break;
    }
    AddCommandOptions(parser, command);
    const bool exporting = action == PlanAction::kExport;
    if (positional.isEmpty()) {
        if (const auto exit = ParseCommandLine(parser, arguments, name)) {
            return *exit;
        }
    } else {
        parser.addPositionalArgument(positional, QStringLiteral("The plan file."));
        if (const auto exit = ParseCommandLine(parser, arguments, name, positional)) {
            return *exit;
        }
    }

    PlanOptions options;
    const int taken = exporting ? 0 : 1;
    auto usageError = StrayWords(parser, taken);
    if (!usageError) {
        usageError = ReadSearchSettings(parser, options.settings);
    }
    if (!usageError) {
        usageError = ReadOutputFormat(parser, options.format);
        // An export is a plan: no table.
        if (exporting && (usageError || options.format == OutputFormat::kTable)) {
            usageError = "--format takes csv or json";
        }
    }
    if (!usageError && !exporting) {
        if (parser.positionalArguments().size() != 1) {
            usageError = "name the plan file";
        } else {
            options.path = parser.positionalArguments()[0].toStdString();
        }
    }
    options.stats = action == PlanAction::kApply && parser.isSet(QStringLiteral("stats"));
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }

    // The file is read before any socket opens: a plan that cannot be read sends nothing.
    PlanReadResult read;
    if (!exporting) {
        read = ReadPlanFile(options.path);
        if (read.failure) {
            std::cerr << "velmora-cli: " << options.path << ": " << FormatPlanIssue(*read.failure)
                      << '\n';
            return kExitBadUsage;
        }
    }

    StopSignals stop;
    PlanCommandSession session(options.settings, stop);
    if (const auto exit = session.Open()) {
        return *exit;
    }
    if (const auto exit = session.Search()) {
        return *exit;
    }
    // Stopped during the search: the document shows what answered so far.
    const int stopped = stop.signal();
    const std::vector<SearchPacket> listed = session.Listed();
    if (exporting) {
        WriteExport(std::cout, listed, options.format);
        return stopped != 0 ? stop.exitCode() : kExitDone;
    }
    PlanCheck check = CheckPlan(read.plan, listed, session.subnets());
    CheckPlannedMacs(check, session.model().directory());
    if (!parser.isSet(QStringLiteral("no-address-check")) && stopped == 0) {
        CheckPlannedAddresses(check, listed, stop.fd());
        stop.Poll();
    }
    if (action == PlanAction::kCheck) {
        WriteCheck(std::cout, check, options.format);
        if (check.changesNothing() && options.format != OutputFormat::kTable) {
            std::cerr << kNothingToChange << '\n';  // stdout keeps its one document
        }
        if (stop.signal() != 0) {
            return stop.exitCode();
        }
        return check.hasErrors() ? kExitNotDone : kExitDone;
    }
    return ApplyCheckedPlan(session, check, options, stop);
}

}  // namespace

int RunPlanCommand(const QStringList& arguments) {
    // arguments[0] is the program; the subcommand follows.
    QStringList rest = arguments;
    const QString sub = rest.size() > 1 ? rest.takeAt(1) : QString();
    if (sub == QStringLiteral("export")) {
        return RunPlan(PlanAction::kExport, rest);
    }
    if (sub == QStringLiteral("check")) {
        return RunPlan(PlanAction::kCheck, rest);
    }
    if (sub == QStringLiteral("apply")) {
        return RunPlan(PlanAction::kApply, rest);
    }
    if (sub == QStringLiteral("--help") || sub == QStringLiteral("-h")) {
        std::cout << kPlanUsage << kExitCodesHelp;
        return kExitDone;
    }
    std::cerr << "velmora-cli plan: "
              << (sub.isEmpty() ? std::string("say export, check or apply")
                                : "unknown subcommand '" + sub.toStdString() + "'")
              << '\n'
              << kPlanUsage;
    return kExitBadUsage;
}

}  // namespace velmora::cli
