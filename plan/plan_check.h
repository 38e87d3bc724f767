#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_file.h"
#include "protocol/ipv4_subnet.h"
#include "protocol/search_packet.h"
#include "verify/command_verdicts.h"

namespace velmora {

// What a plan line asks of its camera; an empty optional keeps the camera's
// value. The same asked settings the judges compare with.
using PlanTarget = AskedSettings;

enum class PlanStatus { kChange, kSame, kMissing };
// "change", "same", "missing".
std::string_view PlanStatusText(PlanStatus status);

// One field that differs, both sides as the camera table shows them.
struct FieldChange {
    PlanField field;
    std::string now;
    std::string planned;

    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

struct PlannedCamera {
    std::size_t line = 0;
    MacAddress mac{};
    std::string label;
    PlanTarget target;
    PlanStatus status = PlanStatus::kMissing;
    std::optional<SearchPacket> now;  // the listed camera's record
    std::vector<FieldChange> changes;
};

// Errors and warnings kept of each kind: a junk file would otherwise give one
// per line, more than anyone reads and more than any output should carry.
inline constexpr std::size_t kMaxPlanIssues = 100;

struct PlanCheck {
    std::vector<PlannedCamera>
        cameras;  // in plan order; rows in error included when their MAC reads
    // The first kMaxPlanIssues of each kind by line, and how many more there are.
    std::vector<PlanIssue> errors;
    std::vector<PlanIssue> warnings;
    std::size_t moreErrors = 0;
    std::size_t moreWarnings = 0;

    bool hasErrors() const { return !errors.empty(); }
    std::size_t errorCount() const { return errors.size() + moreErrors; }
    // Nothing to send and nothing missing: every planned camera is as planned.
    bool changesNothing() const;
};

// "and 12 more", the line that follows the issues kept.
std::string MoreIssuesText(std::size_t more);

// The table's text of a field of a record ("ON"/"OFF" for the mode flags).
std::string FieldTextOf(const SearchPacket& record, PlanField field);

// Checks a plan against the listed cameras and the subnets of this PC's
// interfaces (none given: no reachability warning, and no address is known to
// be this PC's). Each field's error stands alone: a check that needs a field
// in error is skipped rather than run on the camera's old value. Linear in
// plan and list.
PlanCheck CheckPlan(const PlanFile& plan, std::span<const SearchPacket> listed,
                    std::span<const Ipv4Subnet> localSubnets);

}  // namespace velmora
