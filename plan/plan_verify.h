#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_check.h"

namespace velmora {

enum class VerifyStatus { kVerified, kNotVerified, kMissing };
// "verified", "not verified", "missing".
std::string_view VerifyStatusText(VerifyStatus status);

struct PlanVerdict {
    std::size_t line = 0;
    MacAddress mac{};
    std::string label;
    VerifyStatus status = VerifyStatus::kMissing;
    // For "not verified": each planned field seen otherwise, "ip 10.0.0.5
    // (planned 10.0.0.9)", joined by "; ".
    std::string detail;
    std::optional<SearchPacket> seen;
};

// Judges a planned camera by what a new search found for its MAC. Only the
// planned fields count; an address DHCP hands out is not compared.
PlanVerdict JudgePlannedCamera(const PlannedCamera& camera, const SearchPacket* seen);
// Every planned camera of the check, in plan order.
std::vector<PlanVerdict> VerifyPlan(std::span<const PlannedCamera> cameras,
                                    std::span<const SearchPacket> found);

}  // namespace velmora
