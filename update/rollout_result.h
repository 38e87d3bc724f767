#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Where one camera of a rollout ended. Only kVerified is proof of the new
// firmware; kFinished is what is known when the proof was switched off.
enum class RolloutStatus {
    kVerified,     // came back restarted with another version
    kNotVerified,  // came back, but restarted with its old version or not restarted at all
    kNotBack,      // no answer within the wait after its reboot
    kFailed,       // the upload failed
    kSkipped,      // nothing sent: a canary was not verified
    kFinished,     // reported 100 and was told to reboot; not checked afterwards
};

// "verified", "not verified", "not back", "failed", "skipped", "finished".
std::string_view RolloutStatusText(RolloutStatus status);

// One camera's line of the results.
struct RolloutResult {
    std::string mac;  // as the MAC column shows it
    std::string ip;
    std::string label;  // from a plan, or empty
    RolloutStatus status = RolloutStatus::kSkipped;
    std::string detail;  // the reason, for the operator
    std::string oldVersion;
    std::string newVersion;   // empty until the camera answered after its reboot
    std::uint64_t bytes = 0;  // written to the camera, head and tail included
    double seconds = 0;       // from its upload's start to its result
};

// What the camera said when it answered again after its reboot request.
struct ReturnAnswer {
    std::uint32_t runTimeSeconds = 0;
    std::string version;
};

struct ReturnVerdict {
    RolloutStatus status = RolloutStatus::kNotBack;
    std::string detail;
};

// Coming back is not proof, as a failed flash reboots too. The camera restarted
// when its run time (whole seconds) is not longer than the time since its
// reboot request; it took the file when its version text changed. Both make
// kVerified ("OLD -> NEW").
ReturnVerdict JudgeReturn(std::string_view oldVersion, const ReturnAnswer& answer,
                          std::chrono::milliseconds sinceRebootRequest);

// True when the answer shows a camera that has not restarted (yet).
bool ShowsNoRestart(const ReturnAnswer& answer, std::chrono::milliseconds sinceRebootRequest);

}  // namespace velmora
