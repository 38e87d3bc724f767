// The soft descriptor limit raised to the hard one at start.
#include "net/descriptor_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

enum ChildExit : int { kRaised = 0, kCannotLower = 10, kWrongReturn = 11, kNotRaised = 12 };

// Runs in a child so that this process keeps its own limit: lowers the soft
// limit to `soft`, raises it and reports how that went as its exit status.
[[noreturn]] void LowerThenRaise(rlim_t soft) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = soft;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        _exit(kCannotLower);
    }
    const std::uint64_t returned = RaiseDescriptorLimit();
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    if (now.rlim_cur != limit.rlim_max) {
        _exit(kNotRaised);
    }
    _exit(returned == now.rlim_cur ? kRaised : kWrongReturn);
}

TEST(RaiseDescriptorLimit, RaisesTheSoftLimitToTheHardOne) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max == RLIM_INFINITY) {
        GTEST_SKIP() << "no hard limit to raise to";
    }
    // Far below, just below, and already at the hard limit.
    for (const rlim_t soft : {rlim_t{16}, limit.rlim_max - 1, limit.rlim_max}) {
        SCOPED_TRACE(soft);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LowerThenRaise(soft);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kRaised);
    }
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(after.rlim_cur, limit.rlim_cur) << "this process keeps its limit";
}

}  // namespace
}  // namespace velmora
