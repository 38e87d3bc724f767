/*
 * Names rollout outcomes and judges a camera's answer after its reboot request, testing for a
 * restart first, so a changed version alone does not verify it.
 */
#include "update/rollout_result.h"

namespace velmora {

std::string_view RolloutStatusText(RolloutStatus status) {
    switch (status) {
        case RolloutStatus::kVerified:
            return "verified";
        case RolloutStatus::kNotVerified:
            return "not verified";
        case RolloutStatus::kNotBack:
            return "not back";
        case RolloutStatus::kFailed:
            return "failed";
        case RolloutStatus::kSkipped:
            return "skipped";
        case RolloutStatus::kFinished:
            return "finished";
    }
    // Reached only by a value outside the enumerators.
    return "failed";
}

// With 60000 ms since the request, a run time of 61 s becomes 61000 ms and shows no restart; 60 s
// is equal and passes as restarted.
bool ShowsNoRestart(const ReturnAnswer& answer, std::chrono::milliseconds sinceRebootRequest) {
    const auto runTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(answer.runTimeSeconds));
    // Whole seconds: a camera up for 0.4 s says 0, also when asked 0.1 s after the request.
    return runTime > sinceRebootRequest;
}

ReturnVerdict JudgeReturn(std::string_view oldVersion, const ReturnAnswer& answer,
                          std::chrono::milliseconds sinceRebootRequest) {
    if (ShowsNoRestart(answer, sinceRebootRequest)) {
        return {RolloutStatus::kNotVerified, "did not restart"};
    }
    // Compares exact text, without ordering: a change to a lower version also counts as verified.
    if (answer.version == oldVersion) {
        return {RolloutStatus::kNotVerified,
                "restarted, version unchanged " + std::string(oldVersion)};
    }
    return {RolloutStatus::kVerified, std::string(oldVersion) + " -> " + answer.version};
}

}  // namespace velmora
