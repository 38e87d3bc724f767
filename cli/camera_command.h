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

#include "browser/camera_intake.h"
#include "cli/camera_command_session.h"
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
