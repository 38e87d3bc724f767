#pragma once

#include <vector>

#include "plan/plan_check.h"
#include "protocol/search_packet.h"

namespace velmora {

// The requests that bring one camera to its plan, in the order that works:
// DHCP off before a static address, the address settings in one IP change,
// Auto-IP as asked, DHCP on last. Each is written by the window's own request
// builders from the camera's record as the earlier requests leave it, so the
// bytes are what the window would send one dialog after the other.
std::vector<SearchPacket> PlanRequests(const SearchPacket& now, const PlanTarget& target);

}  // namespace velmora
