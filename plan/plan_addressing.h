#pragma once

#include <optional>
#include <span>

#include "plan/first_issues.h"
#include "plan/plan_check.h"
#include "plan/plan_target_reading.h"
#include "protocol/ipv4_subnet.h"

// The checks of a planned camera's addressing: its subnet, its gateway, its
// reach from this PC and the address it will answer from.
namespace velmora {

// Network, broadcast and outside gateway are errors; a subnet no local
// interface reaches is a warning.
void CheckAddressing(const PlannedCamera& camera, const FieldErrors& bad,
                     std::span<const Ipv4Subnet> localSubnets, FirstIssues& errors,
                     FirstIssues& warnings);

// The address the camera will answer from, unless DHCP gives it one or the
// planned address is in error.
std::optional<Ipv4Address> EffectiveAddress(const PlannedCamera& camera, const FieldErrors& bad);

}  // namespace velmora
