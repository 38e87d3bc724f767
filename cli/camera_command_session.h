#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser/camera_intake.h"
#include "cli/command_results.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

struct CameraCommandOptions;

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
    // Start, then FindNamed, refusing every camera when the stop signal came
    // meanwhile; the exit code when the command cannot go on.
    std::optional<int> StartAndFindNamed(std::vector<SearchPacket>& records);
    // A new search with this timing, each batch of answers handed to `watch`
    // too; the exit code when it cannot run.
    std::optional<int> SearchAgain(
        const SearchTiming& timing,
        const std::function<void(const std::vector<SearchPacket>&)>& watch = {});
    // The same search; the message when it cannot run, not yet written.
    std::optional<std::string> Search(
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

    CameraIntake& model() { return m_model; }
    const SendSocket& sender() const { return m_sender; }
    const CameraCommandOptions& options() const { return m_options; }
    // Progress lines: stdout keeps one document when it carries json or csv.
    std::ostream& progress() const;

  private:
    const CameraCommandOptions& m_options;
    SendSocket m_sender;
    CameraIntake m_model;  // the cameras of the last search; no view needs a model
    StopSignals* m_stop = nullptr;
};

}  // namespace velmora::cli
