#include "update/rollout_result.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::milliseconds;

TEST(RolloutResult, ReturnIsJudgedOnRestartAndVersion) {
    const struct {
        std::uint32_t runTime;
        const char* version;
        milliseconds since;
        RolloutStatus status;
        const char* detail;
    } cases[] = {
        {0, "42", milliseconds(5000), RolloutStatus::kVerified, "41 -> 42"},
        {4, "4.1.10", milliseconds(5000), RolloutStatus::kVerified, "41 -> 4.1.10"},
        {0, "41", milliseconds(5000), RolloutStatus::kNotVerified,
         "restarted, version unchanged 41"},
        // Its run time reaches back to before the reboot request: it never went down,
        // whatever its version says.
        {86400, "41", milliseconds(5000), RolloutStatus::kNotVerified, "did not restart"},
        {86400, "42", milliseconds(5000), RolloutStatus::kNotVerified, "did not restart"},
        {6, "42", milliseconds(5999), RolloutStatus::kNotVerified, "did not restart"},
        {5, "42", milliseconds(5000), RolloutStatus::kVerified, "41 -> 42"},
        // Asked at once: a run time of 0 s is the camera's own "under a second".
        {0, "42", milliseconds(0), RolloutStatus::kVerified, "41 -> 42"},
        // The version text is compared whole, not as a number.
        {1, "041", milliseconds(3000), RolloutStatus::kVerified, "41 -> 041"},
    };
    for (const auto& c : cases) {
        const ReturnVerdict verdict = JudgeReturn("41", {c.runTime, c.version}, c.since);
        EXPECT_EQ(verdict.status, c.status) << c.runTime << ' ' << c.version;
        EXPECT_EQ(verdict.detail, c.detail) << c.runTime << ' ' << c.version;
    }
}

TEST(RolloutResult, StatusTexts) {
    const std::pair<RolloutStatus, const char*> cases[] = {
        {RolloutStatus::kVerified, "verified"}, {RolloutStatus::kNotVerified, "not verified"},
        {RolloutStatus::kNotBack, "not back"},  {RolloutStatus::kFailed, "failed"},
        {RolloutStatus::kSkipped, "skipped"},   {RolloutStatus::kFinished, "finished"},
    };
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(RolloutStatusText(status), text);
    }
}

}  // namespace
}  // namespace velmora
