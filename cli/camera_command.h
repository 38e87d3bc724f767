#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/camera_table_model.h"
#include "cli/camera_output.h"
#include "cli/search_command.h"
#include "commands/command.h"
#include "commands/command_prompts.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// What every command on named cameras shares: the search, the cameras by MAC
// and the listing's format.
struct CameraCommandOptions {
    SearchSettings settings;
    OutputFormat format = OutputFormat::kTable;
    std::vector<MacAddress> macs;  // each once, in the order given
};

void AddCameraCommandOptions(QCommandLineParser& parser);
std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options);

// The command line is its own dialog: the answers are given up front, and
// messages go to stderr.
class CommandLinePrompts final : public CommandPrompts {
  public:
    using IpChangeAnswerer = std::function<IpChangeAnswer(int, const SearchPacket&)>;

    void ShowMessage(const QString& text) override;
    std::optional<IpChangeAnswer> AskIpChange(int selectedCount,
                                              const SearchPacket& record) override;
    std::optional<bool> AskSelect(SelectMode mode, int selectedCount) override;
    std::optional<SearchPacket> AskMacChange(int, const SearchPacket&) override {
        return std::nullopt;
    }
    QString PickFirmwareFile() override { return {}; }
    std::optional<Command> ChooseMenuEntry(const std::vector<MenuEntry>&) override {
        return std::nullopt;
    }

    IpChangeAnswerer ipChange;
    std::optional<bool> selectAnswer;
    int messageCount = 0;
};

struct CameraCommandSteps {
    Command command = Command::kStart;  // what the window's button would run
    // After the first search, with the named cameras' rows in list order.
    std::function<void(const CameraList& cameras, const std::vector<std::size_t>& rows)>
        beforeButton;
    // After the search that follows the command; returns the exit code.
    std::function<int(const CameraList& cameras)> afterSearch;
};

// Searches, selects the named cameras, presses the button as the window does
// (dialogs answered by `prompts`, requests repeated on the window's timers),
// and when the command ends with the START action searches again and lists
// what answered. Exit 0, 1 when the command was refused or a check failed, 2
// when it could not run.
int RunCameraCommand(const CameraCommandOptions& options, CommandLinePrompts& prompts,
                     const CameraCommandSteps& steps);

// `velmora-cli dhcp on|off`, `auto-ip on|off`, `reboot`, `factory-reset`.
int RunDhcpCommand(const QStringList& arguments);
int RunAutoIpCommand(const QStringList& arguments);
int RunRebootCommand(const QStringList& arguments);
int RunFactoryResetCommand(const QStringList& arguments);

}  // namespace velmora::cli
