#include "cli/camera_command.h"

#include <QEventLoop>
#include <algorithm>
#include <iostream>
#include <set>

#include "cli/update_command.h"
#include "commands/command_dispatch.h"

namespace velmora::cli {
namespace {

// The named cameras stay selected as rows come and go, as a view's selection does.
class CommandLineHost final : public CommandHost {
  public:
    CommandLineHost(const CameraTableModel& model, const std::vector<MacAddress>& macs)
        : m_model(model), m_macs(macs.begin(), macs.end()) {}

    std::vector<std::size_t> SelectedRows() const override {
        std::vector<std::size_t> rows;
        const CameraList& cameras = m_model.cameras();
        for (std::size_t row = 0; row < cameras.size(); ++row) {
            if (m_macs.count(cameras.row(row).record.macAddress()) != 0) {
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
    std::set<MacAddress> m_macs;
    bool m_startRequested = false;
    QEventLoop m_loop;
};

// Neither a browser nor the ARP cache is the command line's business.
class NoLauncher final : public Launcher {
  public:
    void OpenWebPage(const QString&) override {}
    void FlushArpCache() override {}
};

bool ReadOnOff(const QCommandLineParser& parser, bool& on) {
    const QStringList words = parser.positionalArguments();
    if (words.size() != 1) {
        return false;
    }
    if (words[0] == QStringLiteral("on")) {
        on = true;
    } else if (words[0] == QStringLiteral("off")) {
        on = false;
    } else {
        return false;
    }
    return true;
}

int RunSimpleCommand(const QStringList& arguments, const QString& description, Command command,
                     bool takesOnOff) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    AddCameraCommandOptions(parser);
    if (takesOnOff) {
        parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The new state."));
    }
    parser.process(arguments);
    CameraCommandOptions options;
    if (const auto error = ReadCameraCommandOptions(parser, options)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return 2;
    }
    CommandLinePrompts prompts;
    if (takesOnOff) {
        bool on = false;
        if (!ReadOnOff(parser, on)) {
            std::cerr << "velmora-cli: say on or off\n";
            return 2;
        }
        prompts.selectAnswer = on;
    } else if (!parser.positionalArguments().isEmpty()) {
        std::cerr << "velmora-cli: unexpected '" << parser.positionalArguments()[0].toStdString()
                  << "'\n";
        return 2;
    }
    return RunCameraCommand(options, prompts, {command, {}, {}});
}

}  // namespace

void AddCameraCommandOptions(QCommandLineParser& parser) {
    AddSearchOptions(parser);
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("A camera to act on, by MAC address (repeatable)."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("table, json or csv, for the cameras found afterwards."),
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
        const auto mac = ParseMacArgument(text.toStdString());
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

void CommandLinePrompts::ShowMessage(const QString& text) {
    ++messageCount;
    std::cerr << text.toStdString() << '\n';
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
    SendSocket sender(options.settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return 2;
    }
    auto send = [&sender](const SearchPacket& packet) { return sender.SendPacket(packet); };
    CameraTableModel model(options.settings.adminMode, ReportingAckSender(sender));
    if (const auto error = RunSearchCycle(sender, model, options.settings.timing)) {
        std::cerr << *error << '\n';
        return 2;
    }
    for (const MacAddress& mac : options.macs) {
        if (model.cameras().FindByMac(mac) == CameraList::npos) {
            std::cerr << "velmora-cli: camera " << FormatMacColumn(mac) << " did not answer\n";
            return 2;
        }
    }

    CommandLineHost host(model, options.macs);
    NoLauncher launcher;
    CommandDispatch dispatch(model, send, host, prompts, launcher);
    if (steps.beforeButton) {
        steps.beforeButton(model.cameras(), host.SelectedRows());
    }
    const int messagesBefore = prompts.messageCount;
    dispatch.OnCommand(steps.command);
    const bool running = dispatch.repeating(kIpChangeTimerId) ||
                         dispatch.repeating(kAutoIpTimerId) || dispatch.repeating(kDhcpTimerId) ||
                         dispatch.repeating(kMacChangeTimerId);
    if (!running && !host.startRequested()) {
        return 1;  // refused: its message is on stderr
    }
    host.WaitForStartAction();
    const bool sendFailed = prompts.messageCount != messagesBefore;

    if (const auto error = RunSearchCycle(sender, model, options.settings.timing)) {
        std::cerr << *error << '\n';
        return 2;
    }
    const int verdict = steps.afterSearch ? steps.afterSearch(model.cameras()) : 0;
    WriteCameras(std::cout, model.cameras(), options.settings.adminMode, options.format);
    return verdict != 0 ? verdict : (sendFailed ? 1 : 0);
}

int RunDhcpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments,
        QStringLiteral("Switches the DHCP client of the named cameras on or off, as DHCP does."),
        Command::kDhcp, true);
}

int RunAutoIpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments,
        QStringLiteral(
            "Switches the automatic address of the named cameras on or off, as AUTO-IP does."),
        Command::kAutoIp, true);
}

int RunRebootCommand(const QStringList& arguments) {
    return RunSimpleCommand(arguments, QStringLiteral("Reboots the named cameras, as REBOOT does."),
                            Command::kReboot, false);
}

int RunFactoryResetCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments,
        QStringLiteral("Resets the named cameras to their factory settings, as FACTORY does."),
        Command::kFactory, false);
}

}  // namespace velmora::cli
