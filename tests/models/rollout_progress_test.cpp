// The live summary line of a rollout on a terminal.
#include "cli/rollout_progress.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

using std::chrono::milliseconds;

// Among the widest summaries: with the rate and the time left, over 80 characters.
constexpr RolloutTotals kMidway{.cameras = 256,
                                .done = 12,
                                .failed = 1,
                                .waiting = 200,
                                .uploading = 43,
                                .bytesSent = 96 * kMiB,
                                .bytesTotal = 2048 * kMiB};
constexpr RolloutTotals kAllDone{
    .cameras = 256, .done = 255, .failed = 1, .bytesSent = 2048 * kMiB, .bytesTotal = 2048 * kMiB};

// What the terminal keeps of each write: the pieces between the returns and
// ends of line, each as wide as the characters written after the cursor went
// back to the first column.
std::vector<std::string> Pieces(const std::string& written) {
    std::vector<std::string> pieces(1);
    for (const char c : written) {
        if (c == '\r' || c == '\n') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// The line left on the terminal once it is ended, without the blanks that
// wiped a longer one; empty when the output does not end a line.
std::string FinalLine(const std::string& written) {
    if (written.empty() || written.back() != '\n') {
        return {};
    }
    std::string line = written.substr(written.rfind('\r') + 1);
    line.pop_back();
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A terminal whose width and time the test sets.
struct FakeTerminal {
    std::ostringstream out;
    int width = 80;
    milliseconds now{5000};
    RolloutProgressLine line{out, [this] { return width; }, [this] { return now; }};
};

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

TEST(RolloutProgressLine, NeverReachesTheTerminalsLastColumn) {
    struct Case {
        int width;
        std::string finalLine;  // what is left on the terminal at the end
    };
    const Case cases[] = {
        {20, "cameras 255/256 don"},
        {40, "cameras 255/256 done, 1 failed, 0 waiti"},
        // The rate fits beside the counts on an ordinary terminal.
        {80, "cameras 255/256 done, 1 failed, 0 waiting; 2048.0 of 2048.0 MiB, 204.8 MiB/s"},
        {200, "cameras 255/256 done, 1 failed, 0 waiting; 2048.0 of 2048.0 MiB, 204.8 MiB/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        FakeTerminal terminal;
        terminal.width = c.width;
        terminal.line.Show(kMidway);
        // A shorter line follows a longer one: the blanks wiping the rest
        // count towards the width too.
        terminal.now += milliseconds(150);
        terminal.line.Show({.cameras = 2, .waiting = 2, .bytesTotal = kMiB});
        terminal.now += milliseconds(150);
        terminal.line.Show(kMidway);
        terminal.line.Clear();
        terminal.now += milliseconds(9700);
        terminal.line.Finish(kAllDone);
        const std::string written = terminal.out.str();
        for (const std::string& piece : Pieces(written)) {
            EXPECT_LT(piece.size(), static_cast<std::size_t>(c.width)) << piece;
        }
        EXPECT_EQ(FinalLine(written), c.finalLine);
    }
}

TEST(RolloutSummary, DropsTheTimeLeftThenTheRateThenCuts) {
    struct Case {
        std::size_t columns;
        std::string expected;
    };
    const Case cases[] = {
        {85,
         "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB, 9.6 MiB/s, "
         "203 s left"},
        {84, "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB, 9.6 MiB/s"},
        {73, "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB, 9.6 MiB/s"},
        {72, "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB"},
        {62, "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB"},
        {61, "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 Mi"},
        {0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitRolloutSummary(kMidway, 10.0, c.columns), c.expected) << c.columns;
    }
}

TEST(RolloutProgressLine, ShrinkingTerminalGetsNoWiderWipe) {
    FakeTerminal terminal;
    terminal.width = 200;
    terminal.line.Show(kMidway);
    terminal.width = 30;
    terminal.now += milliseconds(100);
    terminal.line.Show({.cameras = 1, .waiting = 1, .bytesTotal = kMiB});
    terminal.line.Clear();
    const std::vector<std::string> pieces = Pieces(terminal.out.str());
    ASSERT_GE(pieces.size(), 3u);
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        EXPECT_LT(pieces[i].size(), 30u) << pieces[i];
    }
}

TEST(RolloutProgressLine, RedrawsAtMostTenTimesASecond) {
    FakeTerminal terminal;
    int redraws = 0;
    // Reports every 10 ms for two seconds.
    for (int step = 0; step < 200; ++step) {
        const std::size_t before = terminal.out.str().size();
        terminal.line.Show({.cameras = 200, .done = step, .waiting = 200 - step});
        if (terminal.out.str().size() != before) {
            ++redraws;
        }
        terminal.now += milliseconds(10);
    }
    EXPECT_EQ(redraws, 20);
    // The last redraw is at most 100 ms old, and the final line still
    // tells the latest totals at once.
    terminal.line.Finish({.cameras = 200, .done = 200});
    EXPECT_EQ(FinalLine(terminal.out.str()),
              "cameras 200/200 done, 0 failed, 0 waiting; 0.0 of 0.0 MiB");
}

TEST(RolloutProgressLine, FinishLeavesTheTotalsOnTheirOwnLine) {
    FakeTerminal terminal;
    terminal.line.Finish(kAllDone);
    const std::string written = terminal.out.str();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    EXPECT_EQ(written.back(), '\n');
    const std::size_t before = written.size();
    // Nothing left to wipe: the totals stay.
    terminal.line.Clear();
    EXPECT_EQ(terminal.out.str().size(), before);
}

}  // namespace
}  // namespace velmora::cli
