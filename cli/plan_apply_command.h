#pragma once

#include "cli/plan_command_session.h"
#include "cli/stop_signals.h"
#include "plan/plan_check.h"

namespace velmora::cli {

inline constexpr const char* kNothingToChange = "nothing to change";

// `plan apply` once the plan is checked: refuses on any error, sending
// nothing; otherwise sends the rounds, searches and verifies every planned
// camera, and prints the document. A stop signal ends the rounds between two
// (or the search) and cancels what was not judged; the exit code is then
// 128 + the signal.
int ApplyCheckedPlan(PlanCommandSession& session, const PlanCheck& check,
                     const PlanOptions& options, StopSignals& stop);

}  // namespace velmora::cli
