#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCommandLineParser>
#include <QStringList>

#include "browser/camera_table_model.h"
#include "cli/camera_output.h"
#include "cli/command_results.h"
#include "cli/search_command.h"
#include "commands/command.h"
#include "commands/command_prompts.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// What every command on named cameras shares: the search, the cameras by MAC
// and the format of stdout.
struct CameraCommandOptions {
    SearchSettings settings;
    OutputFormat format = OutputFormat::kTable;
    std::vector<MacAddress> macs;  // each once, in the order given
};

void AddCameraCommandOptions(QCommandLineParser& parser);
std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options);

// The socket, the table and the first search of one command on named cameras,
// and the one document it leaves on stdout.
class CameraSession {
  public:
    explicit CameraSession(const CameraCommandOptions& options);

    // Opens the socket and runs the first search; the exit code when it cannot.
    std::optional<int> Start();
    // The named cameras' rows, in the order of --mac. When any did not answer
    // the command is refused, naming every missing one, and the exit code is
    // returned.
    std::optional<int> FindNamed(std::vector<std::size_t>& rows);
    // A new search with this timing; the exit code when it cannot run.
    std::optional<int> SearchAgain(const SearchTiming& timing);
    // Nothing was sent: every named camera is refused with the message.
    int Refuse(std::string_view message);
    // Writes the document and returns the exit code.
    int Finish(const std::vector<CameraResult>& results);

    CameraTableModel& model() { return m_model; }
    const SendSocket& sender() const { return m_sender; }
    const CameraCommandOptions& options() const { return m_options; }
    // Progress lines: stdout keeps one document when it carries json or csv.
    std::ostream& progress() const;

  private:
    const CameraCommandOptions& m_options;
    SendSocket m_sender;
    CameraTableModel m_model;
};

// A camera as the table shows it, for a result.
CameraResult ResultFor(const MacAddress& mac, const SearchPacket* record, std::string_view status,
                       std::string detail);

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
    std::string lastMessage;
};

struct CameraCommandSteps {
    Command command = Command::kStart;  // what the window's button would ask for
    // After the first search, with the named cameras' rows in --mac order.
    std::function<void(const CameraList& cameras, const std::vector<std::size_t>& rows)>
        beforeButton;
    // The k-th named camera: its answer before the command and after it (null
    // when it did not answer).
    using Judge = std::function<CameraResult(std::size_t k, const SearchPacket& before,
                                             const SearchPacket* after)>;
    Judge judge;
    // Search lightly again and again until no camera is "not back", or this
    // time has passed since the requests went out; zero: one search after.
    std::chrono::milliseconds backWithin{0};
};

// Searches, selects the named cameras (in the order of --mac), presses the
// button as the window does (dialogs answered by `prompts`, requests repeated
// on the window's timers), and when the command ends with the START action
// searches again and judges every named camera.
int RunCameraCommand(const CameraCommandOptions& options, CommandLinePrompts& prompts,
                     const CameraCommandSteps& steps);

// `velmora-cli dhcp on|off`, `auto-ip on|off`, `reboot`, `factory-reset`.
int RunDhcpCommand(const QStringList& arguments);
int RunAutoIpCommand(const QStringList& arguments);
int RunRebootCommand(const QStringList& arguments);
int RunFactoryResetCommand(const QStringList& arguments);

}  // namespace velmora::cli
