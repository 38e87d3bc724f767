#pragma once

#include <array>
#include <string>
#include <string_view>

#include "plan/first_issues.h"
#include "plan/plan_check.h"
#include "plan/plan_file.h"

// Reading a plan row's settings, each unreadable text an error of its own.
namespace velmora {

inline constexpr std::string_view kStaticWithDhcpOn = "static settings given together with dhcp on";

// The text in quotes, as an issue names what the plan says.
std::string Quoted(std::string_view text);

// The fields of a row that are in error; no other check may stand on them.
struct FieldErrors {
    std::array<bool, kPlanFieldCount> bad{};

    bool operator[](PlanField field) const { return bad[static_cast<std::size_t>(field)]; }
    void Mark(PlanField field) { bad[static_cast<std::size_t>(field)] = true; }
};

// Reads the texts of a row into a target; each unreadable text is an error
// and marks its field.
PlanTarget ReadTarget(const PlanRow& row, FirstIssues& errors, FieldErrors& bad);

}  // namespace velmora
