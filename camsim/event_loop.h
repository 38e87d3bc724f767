#pragma once

#include <optional>
#include <string>

#include "camsim/camera_simulator.h"
#include "camsim/camsim_socket.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {

// SIGINT and SIGTERM, blocked for the whole process and read from a descriptor,
// so the loop ends between two datagrams, never inside one.
class CamsimStopSignals final {
  public:
    std::optional<std::string> Open();
    int fd() const { return m_fd.get(); }

  private:
    UniqueFd m_fd;
};

// Receives, dispatches and sends until a stop signal arrives.
void RunUntilStopped(CamsimSocket& socket, CameraSimulator& simulator,
                     const CamsimStopSignals& stop);

}  // namespace velmora::camsim
