#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/camera_intake.h"
#include "cli/camera_output.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// What `plan export|check|apply` read from their command line.
struct PlanOptions {
    SearchSettings settings;
    OutputFormat format = OutputFormat::kTable;
    std::string path;
    bool stats = false;
};

// The socket, the model and the searches of one plan command (the first
// gives the model this PC's subnets); a stop signal ends a search early.
class PlanCommandSession {
  public:
    PlanCommandSession(const SearchSettings& settings, const StopSignals& stop);

    // The exit code when the socket cannot open or a search cannot run.
    std::optional<int> Open();
    std::optional<int> Search();
    std::vector<SearchPacket> Listed() const;

    const SendSocket& sender() const { return m_sender; }
    CameraIntake& model() { return m_model; }
    const std::vector<Ipv4Subnet>& subnets() const { return m_model.cameras().localSubnets(); }

  private:
    const SearchSettings& m_settings;
    const StopSignals& m_stop;
    SendSocket m_sender;
    CameraIntake m_model;  // the cameras of the last search; no view needs a model
};

}  // namespace velmora::cli
