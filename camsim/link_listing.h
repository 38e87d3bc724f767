#pragma once

#include <optional>
#include <string>
#include <vector>

#include "camsim/camera_network.h"

namespace velmora::camsim {

// The links of this process's network namespace, asked of the kernel over
// rtnetlink (/sys/class/net shows the namespace that mounted /sys, which may
// be another). On failure returns the message.
std::optional<std::string> ListNetworkLinks(std::vector<NetworkLink>& links);

}  // namespace velmora::camsim
