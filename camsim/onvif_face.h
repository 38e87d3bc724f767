#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camsim/camera_set.h"
#include "camsim/camsim_options.h"
#include "camsim/event_log.h"
#include "camsim/onvif_discovery.h"
#include "camsim/onvif_service.h"

namespace velmora::camsim {

// The ONVIF side of a run: the device service that the HTTP server hands its
// calls to, and the WS-Discovery thread. Empty when no camera speaks ONVIF.
class OnvifFace final {
  public:
    OnvifFace(const std::vector<SimCamera>& cameras, const CamsimOptions& options, EventLog& log,
              SimClock::time_point start, AddressScope scope);
    OnvifService* service() { return m_service ? &*m_service : nullptr; }
    std::optional<std::string> Start(std::span<const std::string> interfaceNames);
    void Stop();

  private:
    std::optional<OnvifService> m_service;
    std::optional<OnvifDiscovery> m_discovery;
};

}  // namespace velmora::camsim
