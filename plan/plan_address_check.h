#pragma once

#include <span>

#include "plan/plan_check.h"

namespace velmora {

// The plan's new addresses asked of this PC's network (operations/
// address_guard): one another device answers for is an error on its camera's
// line ("10.0.2.15 is in use by 02:11:22:33:44:55, not a listed camera"), one
// the probe cannot decide a warning. Cameras the plan moves free their
// addresses for each other, so two may swap. Lines already in error are not
// probed. `stopFd`, when readable, ends the probe at once.
void CheckPlannedAddresses(PlanCheck& check, std::span<const SearchPacket> listed, int stopFd = -1);

}  // namespace velmora
