#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/update_progress.h"

namespace velmora {

inline constexpr std::string_view kRolloutWaitText = "Wait";

// Where one camera of a rollout stands, as a value: its upload waits for its
// turn, or the uploader's last report. Decisions are made on this; the texts
// are made from it only to be shown.
struct RolloutStatus {
    bool waiting = false;
    UpdateProgress report;  // when not waiting

    bool writing() const { return !waiting && report.state == UPDATE_WRITING; }
    friend bool operator==(const RolloutStatus&, const RolloutStatus&) = default;
};

// The UPDATE column's text: "Wait", "37 %", "Writing..", "Finish" or "Fail";
// nothing for a report of an unknown state.
std::optional<std::string> RolloutStatusText(const RolloutStatus& status);

}  // namespace velmora
