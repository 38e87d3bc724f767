#include "cli/camera_command.h"

#include <algorithm>
#include <iostream>

#include <QEventLoop>

#include "browser/camera_requests.h"
#include "cameras/camera_columns.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/update_command.h"
#include "operations/repeated_requests.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

// The camera now: its last answer of the search.
const SearchPacket* RecordOf(const CameraDirectory& cameras, const MacAddress& mac) {
    const DirectoryCamera* camera = cameras.FindCamera(mac);
    return camera == nullptr ? nullptr : &camera->last.record;
}

enum class CommandKind { kDhcp, kAutoIp, kReboot, kFactory };

constexpr CliCommand OptionsOf(CommandKind kind) {
    switch (kind) {
        case CommandKind::kDhcp:
            return CliCommand::kDhcp;
        case CommandKind::kAutoIp:
            return CliCommand::kAutoIp;
        case CommandKind::kReboot:
            return CliCommand::kReboot;
        case CommandKind::kFactory:
            return CliCommand::kFactoryReset;
    }
    return CliCommand::kReboot;
}

int RunSimpleCommand(const QStringList& arguments, const QString& name, const QString& description,
                     CommandKind kind) {
    const bool takesOnOff = kind == CommandKind::kDhcp || kind == CommandKind::kAutoIp;
    const bool waitsForReturn = !takesOnOff;
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    AddCommandOptions(parser, OptionsOf(kind));
    if (takesOnOff) {
        parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The new state."));
    }
    if (const auto exit = ParseCommandLine(parser, arguments, name,
                                           takesOnOff ? QStringLiteral("on|off") : QString())) {
        return *exit;
    }
    CameraCommandOptions options;
    std::chrono::milliseconds backWithin{0};
    bool on = false;
    auto usageError = StrayWords(parser, takesOnOff ? 1 : 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError && waitsForReturn) {
        usageError = ReadMilliseconds(parser, QStringLiteral("back-within-ms"), backWithin);
    }
    if (!usageError && takesOnOff) {
        const QStringList words = parser.positionalArguments();
        if (words.size() == 1 && words[0] == QStringLiteral("on")) {
            on = true;
        } else if (words.size() == 1 && words[0] == QStringLiteral("off")) {
            on = false;
        } else {
            usageError = "say on or off";
        }
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    OperationRun run;
    run.backWithin = backWithin;
    run.makeOrder = [kind, on](const std::vector<SearchPacket>& named,
                               std::string&) -> std::optional<OperationOrder> {
        switch (kind) {
            case CommandKind::kDhcp:
                return ModeOrder(OperationKind::kDhcp, named, on);
            case CommandKind::kAutoIp:
                return ModeOrder(OperationKind::kAutoIp, named, on);
            case CommandKind::kReboot:
                return RestartOrder(OperationKind::kReboot, named);
            case CommandKind::kFactory:
                return RestartOrder(OperationKind::kFactoryReset, named);
        }
        return std::nullopt;
    };
    return RunOperationCommand(options, run);
}

}  // namespace

SearchTiming LightTiming(SearchTiming timing) {
    timing.requests = 1;
    timing.grace = std::min(timing.grace, std::chrono::milliseconds(1000));
    timing.untilQuiet.reset();
    return timing;
}

std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options) {
    if (const auto error = ReadSearchSettings(parser, options.settings)) {
        return error;
    }
    if (const auto error = ReadOutputFormat(parser, options.format)) {
        return error;
    }
    if (const auto error = ReadMacs(parser, options.macs)) {
        return error;
    }
    if (options.macs.empty()) {
        return "name at least one camera with --mac";
    }
    return std::nullopt;
}

CameraSession::CameraSession(const CameraCommandOptions& options)
    : m_options(options),
      m_sender(options.settings.source),
      m_model(options.settings.adminMode, ReportingAckSender(m_sender)) {}

std::optional<int> CameraSession::Start() {
    if (const auto error = m_sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return SearchAgain(m_options.settings.timing);
}

std::optional<int> CameraSession::SearchAgain(
    const SearchTiming& timing,
    const std::function<void(const std::vector<SearchPacket>&)>& watch) {
    const auto watchCycle = [this, &watch](SearchCycle& cycle) {
        if (watch) {
            QObject::connect(&cycle, &SearchCycle::answersReceived, &cycle, watch);
        }
        if (m_stop != nullptr) {
            EndSearchOnStop(cycle, *m_stop);
        }
    };
    if (const auto error = RunSearchCycle(m_sender, m_model, timing, watchCycle)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return std::nullopt;
}

std::optional<int> CameraSession::FindNamed(std::vector<SearchPacket>& records) {
    records.clear();
    std::string missing;
    for (const MacAddress& mac : m_options.macs) {
        if (const SearchPacket* record = RecordOf(m_model.directory(), mac)) {
            records.push_back(*record);
        } else {
            missing += (missing.empty() ? "" : ", ") + FormatMacColumn(mac);
        }
    }
    if (!missing.empty()) {
        std::cerr << "velmora-cli: no answer from " << missing << "; nothing was sent\n";
        return Refuse("not sent: " + missing + " did not answer the search");
    }
    // Two devices on one MAC would both take every request to it.
    std::unordered_map<std::uint64_t, std::string> refusals;
    const CameraDirectory& cameras = m_model.directory();
    for (const MacAddress& mac : m_options.macs) {
        if (std::string text = cameras.SameMacText(cameras.Find(mac)); !text.empty()) {
            std::cerr << "velmora-cli: " << text << "; nothing was sent\n";
            refusals.emplace(MacKey(mac), std::move(text));
        }
    }
    if (!refusals.empty()) {
        return Refuse(refusals, "not sent: two devices answer as another named camera");
    }
    return std::nullopt;
}

int CameraSession::Refuse(std::string_view message) {
    std::vector<CameraResult> results;
    for (const MacAddress& mac : m_options.macs) {
        const SearchPacket* record = RecordOf(m_model.directory(), mac);
        results.push_back(ResultFor(mac, record, OutcomeStatus::kRefused,
                                    record ? std::string(message) : "did not answer the search"));
    }
    Finish(results);
    return kExitNotDone;
}

int CameraSession::Refuse(const std::unordered_map<std::uint64_t, std::string>& refusals,
                          std::string_view skipped) {
    std::vector<CameraResult> results;
    for (const MacAddress& mac : m_options.macs) {
        const SearchPacket* record = RecordOf(m_model.directory(), mac);
        const auto refused = refusals.find(MacKey(mac));
        results.push_back(
            refused != refusals.end()
                ? ResultFor(mac, record, OutcomeStatus::kRefused, refused->second)
                : ResultFor(mac, record, OutcomeStatus::kSkipped, std::string(skipped)));
    }
    Finish(results);
    return kExitNotDone;
}

int CameraSession::Finish(const std::vector<CameraResult>& results,
                          const nlohmann::ordered_json& extra) {
    WriteResults(std::cout, results, m_model.directory(), m_options.settings.adminMode,
                 m_options.format, extra);
    std::cout.flush();
    return ExitCodeOf(results);
}

std::ostream& CameraSession::progress() const {
    return m_options.format == OutputFormat::kTable ? std::cout : std::cerr;
}

int RunOperationCommand(const CameraCommandOptions& options, const OperationRun& run) {
    StopSignals stop;
    CameraSession session(options);
    session.SetStop(&stop);
    if (const auto exit = session.Start()) {
        return *exit;
    }
    if (stop.signal() != 0) {
        session.Refuse("stopped before anything was sent");
        return stop.exitCode();
    }
    std::vector<SearchPacket> named;
    if (const auto exit = session.FindNamed(named)) {
        return *exit;
    }
    std::string refusal;
    const std::optional<OperationOrder> order = run.makeOrder(named, refusal);
    if (!order) {
        std::cerr << refusal << '\n';
        return session.Refuse("not sent: " + refusal);
    }
    if (run.checkOrder) {
        const auto refusals = run.checkOrder(*order, session.model().directory(), stop.fd());
        stop.Poll();
        if (stop.signal() != 0) {
            session.Refuse("stopped before anything was sent");
            return stop.exitCode();
        }
        if (!refusals.empty()) {
            for (const auto& [mac, text] : refusals) {
                std::cerr << "velmora-cli: " << text << "; nothing was sent\n";
            }
            return session.Refuse(refusals, "not sent: another camera's new address is in use");
        }
    }

    const SendSocket& sender = session.sender();
    const CameraTableModel& model = session.model();
    RepeatedRequests operation([&sender, &model](const SearchPacket& packet) {
        return SendToCamera(sender, model, packet);
    });
    CliJournal journal;
    operation.setJournal(journal.sink());
    if (run.recheck) {
        operation.setRecheck(run.recheck);
    }
    QObject::connect(&operation, &RepeatedRequests::messageRaised, &operation,
                     [](const QString& message) { std::cerr << message.toStdString() << '\n'; });
    QEventLoop loop;
    QObject::connect(&operation, &RepeatedRequests::allRoundsSent, &loop, &QEventLoop::quit);
    // A signal ends the rounds between two of them: no round is half sent.
    QObject::connect(&stop, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
    operation.Start(*order);
    if (operation.sending()) {
        loop.exec();
    }

    const auto watch = [&operation](const std::vector<SearchPacket>& answers) {
        operation.OnAnswers(answers);
    };
    // The last search leaves the rows the document lists.
    const SearchTiming timing = run.backWithin.count() == 0 ? options.settings.timing
                                                            : LightTiming(options.settings.timing);
    while (stop.signal() == 0) {
        operation.OnSearchStarted();
        if (const auto exit = session.SearchAgain(timing, watch)) {
            return *exit;
        }
        operation.OnSearchEnded();
        if (run.backWithin.count() == 0 || !operation.wantsAnotherSearch(run.backWithin)) {
            break;
        }
    }
    // Stopped: what was not judged is cancelled, with the rounds that went out.
    if (stop.signal() != 0) {
        operation.Cancel();
    } else {
        operation.Finish();
    }

    std::vector<CameraResult> results;
    for (const CameraOutcome& outcome : operation.outcomes()) {
        results.push_back(ResultOf(outcome));
    }
    const int exit = session.Finish(results);
    return stop.signal() != 0 ? stop.exitCode() : exit;
}

int RunDhcpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("dhcp"),
        QStringLiteral("Switches the DHCP client of the named cameras on or off, as DHCP does, "
                       "then searches again and checks each camera's DHCP flag."),
        CommandKind::kDhcp);
}

int RunAutoIpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("auto-ip"),
        QStringLiteral("Switches the automatic address of the named cameras on or off, as "
                       "AUTO-IP does, then searches again and checks each camera's Auto IP flag."),
        CommandKind::kAutoIp);
}

int RunRebootCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("reboot"),
        QStringLiteral("Reboots the named cameras, as REBOOT does, then searches lightly until "
                       "each answers with a run time shorter than the time since the request "
                       "(verified), or --back-within-ms passes (not back when it never "
                       "answered). Answers without a run time cannot show a restart."),
        CommandKind::kReboot);
}

int RunFactoryResetCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("factory-reset"),
        QStringLiteral("Resets the named cameras to their factory settings, as FACTORY does, then "
                       "searches lightly until each answers restarted (a factory set reboots "
                       "the camera), or --back-within-ms passes."),
        CommandKind::kFactory);
}

}  // namespace velmora::cli
