#include "cli/camera_command.h"

#include <algorithm>
#include <iostream>

#include <QElapsedTimer>
#include <QEventLoop>

#include "browser/camera_columns.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/update_command.h"
#include "commands/command_dispatch.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

constexpr std::int64_t kDefaultBackWithinMs = 180'000;

// The named cameras are the selection, walked in the order of --mac (the
// window walks its list order); they stay selected as rows come and go.
class CommandLineHost final : public CommandHost {
  public:
    CommandLineHost(const CameraTableModel& model, const std::vector<MacAddress>& macs)
        : m_model(model), m_macs(macs) {}

    std::vector<std::size_t> SelectedRows() const override {
        std::vector<std::size_t> rows;
        for (const MacAddress& mac : m_macs) {
            if (const std::size_t row = m_model.cameras().FindByMac(mac); row != CameraList::npos) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    void StartAction() override {
        m_startRequested = true;
        m_loop.quit();
    }
    void EnableCommandButtons(bool) override {}
    QString FirmwarePath() const override { return {}; }
    void SetFirmwarePath(const QString&) override {}
    bool StartUpdate(const std::vector<std::size_t>&, const QString&) override { return false; }
    bool SearchRunning() const override { return false; }
    bool UpdateRunning() const override { return false; }

    bool startRequested() const { return m_startRequested; }
    void WaitForStartAction() {
        if (!m_startRequested) {
            m_loop.exec();
        }
    }

  private:
    const CameraTableModel& m_model;
    const std::vector<MacAddress>& m_macs;
    bool m_startRequested = false;
    QEventLoop m_loop;
};

// Neither a browser nor the ARP cache is the command line's business.
class NoLauncher final : public Launcher {
  public:
    void OpenWebPage(const QString&) override {}
    void FlushArpCache() override {}
};

const SearchPacket* RecordOf(const CameraList& cameras, const MacAddress& mac) {
    const std::size_t row = cameras.FindByMac(mac);
    return row == CameraList::npos ? nullptr : &cameras.row(row).record;
}

// One request per poll, and a short listen: enough to see who is back.
SearchTiming LightTiming(SearchTiming timing) {
    timing.requests = 1;
    timing.grace = std::min(timing.grace, std::chrono::milliseconds(1000));
    return timing;
}

std::string OnOff(bool on) {
    return on ? "ON" : "OFF";
}

std::string NotAnsweredDetail() {
    return "did not answer the search after the command";
}

// The mode bit as asked, from the camera's answer after the command.
CameraCommandSteps::Judge ModeFlagJudge(ModeFlag flag, std::string name, bool choice,
                                        const std::vector<MacAddress>& macs) {
    return
        [flag, name, choice, &macs](std::size_t k, const SearchPacket&, const SearchPacket* after) {
            if (after == nullptr) {
                return ResultFor(macs[k], after, kNotVerified, NotAnsweredDetail());
            }
            const bool on = after->hasModeFlag(flag);
            if (on != choice) {
                return ResultFor(macs[k], after, kNotVerified,
                                 name + " is " + OnOff(on) + ", asked " + OnOff(choice));
            }
            return ResultFor(macs[k], after, kVerified, name + " " + OnOff(on));
        };
}

// Rebooted: it answers again with a run time lower than before.
CameraCommandSteps::Judge RebootJudge(const std::vector<MacAddress>& macs,
                                      std::chrono::milliseconds within) {
    return [&macs, within](std::size_t k, const SearchPacket& before, const SearchPacket* after) {
        if (before.runTime() == 0) {
            return ResultFor(macs[k], after, kNotVerified,
                             "its answers carry no run time, so a restart cannot be seen");
        }
        if (after == nullptr) {
            return ResultFor(macs[k], after, kNotBack,
                             "no answer within " + std::to_string(within.count()) + " ms");
        }
        if (after->runTime() >= before.runTime()) {
            return ResultFor(macs[k], after, kNotBack,
                             "still answers with run time " + std::to_string(after->runTime()) +
                                 " s (before: " + std::to_string(before.runTime()) + " s)");
        }
        return ResultFor(macs[k], after, kVerified,
                         "back with run time " + std::to_string(after->runTime()) + " s");
    };
}

CameraCommandSteps::Judge AnswersAgainJudge(const std::vector<MacAddress>& macs,
                                            std::chrono::milliseconds within) {
    return [&macs, within](std::size_t k, const SearchPacket&, const SearchPacket* after) {
        if (after == nullptr) {
            return ResultFor(macs[k], after, kNotBack,
                             "no answer within " + std::to_string(within.count()) + " ms");
        }
        return ResultFor(macs[k], after, kVerified, "answers again");
    };
}

// The journal's name of a command, as its request lines carry it.
std::string_view JournalCommandName(Command command) {
    switch (command) {
        case Command::kIpChange:
            return "ip_change";
        case Command::kDhcp:
            return "dhcp";
        case Command::kAutoIp:
            return "auto_ip";
        case Command::kReboot:
            return "reboot";
        case Command::kFactory:
            return "factory_set";
        case Command::kMac:
            return "mac_change";
        default:
            return "command";
    }
}

enum class CommandKind { kDhcp, kAutoIp, kReboot, kFactory };

int RunSimpleCommand(const QStringList& arguments, const QString& name, const QString& description,
                     CommandKind kind) {
    const bool takesOnOff = kind == CommandKind::kDhcp || kind == CommandKind::kAutoIp;
    const bool waitsForReturn = !takesOnOff;
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    AddCameraCommandOptions(parser);
    if (takesOnOff) {
        parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The new state."));
    }
    if (waitsForReturn) {
        parser.addOption({QStringLiteral("back-within-ms"),
                          QStringLiteral("How long each camera has to answer again, 1 to "
                                         "86400000 ms."),
                          QStringLiteral("MS"), QString::number(kDefaultBackWithinMs)});
    }
    if (const auto exit = ParseCommandLine(parser, arguments, name,
                                           takesOnOff ? QStringLiteral("on|off") : QString())) {
        return *exit;
    }
    CameraCommandOptions options;
    CommandLinePrompts prompts;
    std::int64_t backWithinMs = 0;
    auto usageError = StrayWords(parser, takesOnOff ? 1 : 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError && waitsForReturn) {
        usageError =
            ReadInRange(parser, QStringLiteral("back-within-ms"), 1, kMaxTimeoutMs, backWithinMs);
    }
    if (!usageError && takesOnOff) {
        const QStringList words = parser.positionalArguments();
        if (words.size() == 1 && words[0] == QStringLiteral("on")) {
            prompts.selectAnswer = true;
        } else if (words.size() == 1 && words[0] == QStringLiteral("off")) {
            prompts.selectAnswer = false;
        } else {
            usageError = "say on or off";
        }
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    CameraCommandSteps steps;
    const std::chrono::milliseconds within(backWithinMs);
    switch (kind) {
        case CommandKind::kDhcp:
            steps.command = Command::kDhcp;
            steps.judge = ModeFlagJudge(MODE_DHCP, "DHCP", *prompts.selectAnswer, options.macs);
            break;
        case CommandKind::kAutoIp:
            steps.command = Command::kAutoIp;
            steps.judge =
                ModeFlagJudge(MODE_AUTO_IP, "Auto IP", *prompts.selectAnswer, options.macs);
            break;
        case CommandKind::kReboot:
            steps.command = Command::kReboot;
            steps.judge = RebootJudge(options.macs, within);
            steps.backWithin = within;
            break;
        case CommandKind::kFactory:
            steps.command = Command::kFactory;
            steps.judge = AnswersAgainJudge(options.macs, within);
            steps.backWithin = within;
            break;
    }
    return RunCameraCommand(options, prompts, steps);
}

}  // namespace

void AddCameraCommandOptions(QCommandLineParser& parser) {
    AddSearchOptions(parser);
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("A camera to act on, by MAC address (repeatable)."),
                      QStringLiteral("MAC")});
    parser.addOption(
        {QStringLiteral("format"),
         QStringLiteral("table, json or csv. json: {\"results\": [...], \"cameras\": [...]}; csv: "
                        "the results alone; progress goes to stderr with json or csv."),
         QStringLiteral("FORMAT"), QStringLiteral("table")});
}

std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options) {
    if (const auto error = ReadSearchSettings(parser, options.settings)) {
        return error;
    }
    if (!ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), options.format)) {
        return "--format takes table, json or csv";
    }
    for (const QString& text : parser.values(QStringLiteral("mac"))) {
        const auto mac = ParseStrictMac(text.toStdString());
        if (!mac) {
            return "'" + text.toStdString() + "' is not a MAC address";
        }
        if (std::find(options.macs.begin(), options.macs.end(), *mac) == options.macs.end()) {
            options.macs.push_back(*mac);
        }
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

std::optional<int> CameraSession::SearchAgain(const SearchTiming& timing) {
    if (const auto error = RunSearchCycle(m_sender, m_model, timing)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return std::nullopt;
}

std::optional<int> CameraSession::FindNamed(std::vector<std::size_t>& rows) {
    rows.clear();
    std::string missing;
    for (const MacAddress& mac : m_options.macs) {
        const std::size_t row = m_model.cameras().FindByMac(mac);
        if (row == CameraList::npos) {
            missing += (missing.empty() ? "" : ", ") + FormatMacColumn(mac);
        } else {
            rows.push_back(row);
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    std::cerr << "velmora-cli: no answer from " << missing << "; nothing was sent\n";
    return Refuse("not sent: " + missing + " did not answer the search");
}

int CameraSession::Refuse(std::string_view message) {
    std::vector<CameraResult> results;
    for (const MacAddress& mac : m_options.macs) {
        const SearchPacket* record = RecordOf(m_model.cameras(), mac);
        results.push_back(ResultFor(mac, record, kRefused,
                                    record ? std::string(message) : "did not answer the search"));
    }
    Finish(results);
    return kExitNotDone;
}

int CameraSession::Finish(const std::vector<CameraResult>& results) {
    WriteResults(std::cout, results, m_model.cameras(), m_options.settings.adminMode,
                 m_options.format);
    std::cout.flush();
    return ExitCodeOf(results);
}

std::ostream& CameraSession::progress() const {
    return m_options.format == OutputFormat::kTable ? std::cout : std::cerr;
}

CameraResult ResultFor(const MacAddress& mac, const SearchPacket* record, std::string_view status,
                       std::string detail) {
    CameraResult result;
    result.mac = FormatMacColumn(mac);
    result.ip = record ? FormatDottedAddress(record->ipAddress()) : std::string();
    result.status = status;
    result.detail = std::move(detail);
    return result;
}

void CommandLinePrompts::ShowMessage(const QString& text) {
    lastMessage = text.toStdString();
    std::cerr << lastMessage << '\n';
}

std::optional<IpChangeAnswer> CommandLinePrompts::AskIpChange(int selectedCount,
                                                              const SearchPacket& record) {
    if (!ipChange) {
        return std::nullopt;
    }
    return ipChange(selectedCount, record);
}

std::optional<bool> CommandLinePrompts::AskSelect(SelectMode, int) {
    return selectAnswer;
}

int RunCameraCommand(const CameraCommandOptions& options, CommandLinePrompts& prompts,
                     const CameraCommandSteps& steps) {
    CameraSession session(options);
    if (const auto exit = session.Start()) {
        return *exit;
    }
    std::vector<std::size_t> rows;
    if (const auto exit = session.FindNamed(rows)) {
        return *exit;
    }
    CameraTableModel& model = session.model();
    std::vector<SearchPacket> before;
    for (const std::size_t row : rows) {
        before.push_back(model.cameras().row(row).record);
    }

    CommandLineHost host(model, options.macs);
    NoLauncher launcher;
    const SendSocket& sender = session.sender();
    auto send = [&sender](const SearchPacket& packet) { return sender.SendPacket(packet); };
    CommandDispatch dispatch(model, send, host, prompts, launcher);
    CliJournal journal;
    dispatch.setJournal(journal.requestSink());
    if (steps.beforeButton) {
        steps.beforeButton(model.cameras(), rows);
    }
    prompts.lastMessage.clear();
    dispatch.OnCommand(steps.command);
    const bool running = dispatch.repeating(kIpChangeTimerId) ||
                         dispatch.repeating(kAutoIpTimerId) || dispatch.repeating(kDhcpTimerId) ||
                         dispatch.repeating(kMacChangeTimerId);
    if (!running && !host.startRequested()) {
        // A check refused it; its message is on stderr.
        return session.Refuse(prompts.lastMessage.empty() ? "refused"
                                                          : "not sent: " + prompts.lastMessage);
    }
    host.WaitForStartAction();

    auto judgeAll = [&] {
        std::vector<CameraResult> results;
        for (std::size_t k = 0; k < options.macs.size(); ++k) {
            results.push_back(
                steps.judge(k, before[k], RecordOf(model.cameras(), options.macs[k])));
        }
        return results;
    };
    const auto finish = [&](const std::vector<CameraResult>& results) {
        for (const CameraResult& result : results) {
            journal.AppendResult(JournalCommandName(steps.command), result);
        }
        return session.Finish(results);
    };
    if (steps.backWithin.count() == 0) {
        if (const auto exit = session.SearchAgain(options.settings.timing)) {
            return *exit;
        }
        return finish(judgeAll());
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<CameraResult> results;
    do {
        if (const auto exit = session.SearchAgain(LightTiming(options.settings.timing))) {
            return *exit;
        }
        results = judgeAll();
    } while (clock.elapsed() < steps.backWithin.count() &&
             std::any_of(results.begin(), results.end(),
                         [](const CameraResult& result) { return result.status == kNotBack; }));
    return finish(results);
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
                       "each answers again with a lower run time, or --back-within-ms passes."),
        CommandKind::kReboot);
}

int RunFactoryResetCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("factory-reset"),
        QStringLiteral("Resets the named cameras to their factory settings, as FACTORY does, then "
                       "searches lightly until each answers again, or --back-within-ms passes."),
        CommandKind::kFactory);
}

}  // namespace velmora::cli
