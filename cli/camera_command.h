#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QCommandLineParser>
#include <QStringList>

#include "browser/camera_table_model.h"
#include "cli/camera_output.h"
#include "cli/command_results.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "operations/operation_orders.h"
#include "operations/repeated_requests.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// What every command on named cameras shares: the search, the cameras by MAC
// and the format of stdout.
struct CameraCommandOptions {
    SearchSettings settings;
    OutputFormat format = OutputFormat::kTable;
    std::vector<MacAddress> macs;  // each once, in the order given
};

// One request and a short listen: enough to see who is back.
SearchTiming LightTiming(SearchTiming timing);

// The search options, then --format and every --mac (at least one).
std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options);

// The socket, the table and the first search of one command on named cameras,
// and the one document it leaves on stdout.
class CameraSession {
  public:
    explicit CameraSession(const CameraCommandOptions& options);

    // Opens the socket and runs the first search; the exit code when it cannot.
    std::optional<int> Start();
    // The named cameras' records, in the order of --mac. When any did not
    // answer the command is refused, naming every missing one, and the exit
    // code is returned.
    std::optional<int> FindNamed(std::vector<SearchPacket>& records);
    // A new search with this timing, each batch of answers handed to `watch`
    // too; the exit code when it cannot run.
    std::optional<int> SearchAgain(
        const SearchTiming& timing,
        const std::function<void(const std::vector<SearchPacket>&)>& watch = {});
    // Nothing was sent: every named camera is refused with the message.
    int Refuse(std::string_view message);
    // Nothing was sent: these cameras (by MacKey) are refused with their own
    // text, every other named one is skipped with `skipped`.
    int Refuse(const std::unordered_map<std::uint64_t, std::string>& refusals,
               std::string_view skipped);
    // Writes the document with the rows of the last search, and the extra
    // top-level members in json, and returns the exit code.
    int Finish(const std::vector<CameraResult>& results,
               const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

    // A stop signal then ends a running search early (its grace still runs).
    void SetStop(StopSignals* stop) { m_stop = stop; }

    CameraTableModel& model() { return m_model; }
    const SendSocket& sender() const { return m_sender; }
    const CameraCommandOptions& options() const { return m_options; }
    // Progress lines: stdout keeps one document when it carries json or csv.
    std::ostream& progress() const;

  private:
    const CameraCommandOptions& m_options;
    SendSocket m_sender;
    CameraTableModel m_model;
    StopSignals* m_stop = nullptr;
};

// How the command line runs one operation on the named cameras.
struct OperationRun {
    // The named cameras' records in --mac order -> the order; or the reason
    // why nothing may be sent (the command is refused).
    std::function<std::optional<OperationOrder>(const std::vector<SearchPacket>& named,
                                                std::string& refusal)>
        makeOrder;
    // After the order is made and before anything is sent: by camera
    // (MacKey), why it is refused; when any is, nothing is sent, those are
    // refused and the others skipped. Unset or empty: the order goes out.
    // `stopFd` becomes readable when a stop signal comes meanwhile.
    std::function<std::unordered_map<std::uint64_t, std::string>(
        const OperationOrder& order, const CameraDirectory& listed, int stopFd)>
        checkOrder;
    // A last look at the verdicts before they are journaled.
    RepeatedRequests::Recheck recheck;
    // Search lightly again and again while a camera may still come back
    // restarted and this time has not passed since the request; zero: one
    // search after the rounds, with the command's search timing.
    std::chrono::milliseconds backWithin{0};
};

// Searches, takes the named cameras (in the order of --mac), runs the
// operation's rounds, searches again and prints each camera's outcome.
int RunOperationCommand(const CameraCommandOptions& options, const OperationRun& run);

// `velmora-cli dhcp on|off`, `auto-ip on|off`, `reboot`, `factory-reset`.
int RunDhcpCommand(const QStringList& arguments);
int RunAutoIpCommand(const QStringList& arguments);
int RunRebootCommand(const QStringList& arguments);
int RunFactoryResetCommand(const QStringList& arguments);

}  // namespace velmora::cli
