// The live summary line of a rollout on a terminal.
#include "cli/rollout_progress.h"

#include <sstream>

#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(RolloutSummary, CountsBytesRateAndTimeLeft) {
    struct Case {
        RolloutTotals totals;
        double seconds;
        std::string expected;
    };
    const Case cases[] = {
        // Nothing sent yet: no rate to tell, so no time left either.
        {{.cameras = 4, .waiting = 4, .bytesTotal = 32 * kMiB},
         0,
         "cameras 0/4 done, 0 failed, 4 waiting; 0.0 of 32.0 MiB"},
        {{.cameras = 4,
          .done = 1,
          .failed = 1,
          .waiting = 1,
          .uploading = 2,
          .bytesSent = 16 * kMiB,
          .bytesTotal = 32 * kMiB},
         2.0,
         "cameras 1/4 done, 1 failed, 1 waiting; 16.0 of 32.0 MiB, 8.0 MiB/s, 2 s left"},
        // Everything sent, cameras still rebooting: nothing left to send.
        {{.cameras = 2, .returning = 2, .bytesSent = 8 * kMiB, .bytesTotal = 8 * kMiB},
         4.0,
         "cameras 0/2 done, 0 failed, 0 waiting; 8.0 of 8.0 MiB, 2.0 MiB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RolloutSummary(c.totals, c.seconds), c.expected);
    }
}

TEST(RolloutProgressLine, IsWrittenInPlaceAndWipedAtTheEnd) {
    std::ostringstream out;
    {
        RolloutProgressLine line(out);
        line.Show({.cameras = 3, .waiting = 3, .bytesTotal = 3 * kMiB});
        const std::string shown = out.str();
        ASSERT_EQ(shown.front(), '\r');
        EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten";
        out.str({});
    }
    // Gone with the rollout: blanks over it, the cursor back at the start.
    const std::string wiped = out.str();
    ASSERT_GE(wiped.size(), 2u);
    EXPECT_EQ(wiped.front(), '\r');
    EXPECT_EQ(wiped.back(), '\r');
    EXPECT_EQ(wiped.find_first_not_of(' ', 1), wiped.size() - 1);
}

}  // namespace
}  // namespace velmora::cli
