#include "net/program_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Clock = ProgramRuns::Clock;
using namespace std::chrono_literals;

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

TEST(ProgramRuns, EachRunKeepsItsOutputAndExitCode) {
    const std::vector<std::vector<std::string>> lists = {
        {"/bin/echo", "Unicast reply from 10.0.2.15"},
        {"/bin/false"},
        {"/nonexistent/arping", "-D"},
        {"/usr/bin/env"},  // the child's whole environment
    };
    ProgramRuns runs;
    runs.Start(lists, Clock::now() + 10s);
    runs.Wait(Clock::now() + 10s);
    const auto& r = runs.runs();
    ASSERT_EQ(r.size(), 4U);
    EXPECT_EQ(r[0].end, ProgramRun::End::kExited);
    EXPECT_EQ(r[0].exitCode, 0);
    EXPECT_EQ(r[0].output, "Unicast reply from 10.0.2.15\n");
    EXPECT_EQ(r[1].end, ProgramRun::End::kExited);
    EXPECT_EQ(r[1].exitCode, 1);
    EXPECT_EQ(r[2].end, ProgramRun::End::kNotStarted);
    EXPECT_EQ(r[2].startError, ENOENT);
    // Nothing of this process's environment passes, only the C locale, so
    // a translated arping cannot hide a reply.
    EXPECT_EQ(r[3].output, "LC_ALL=C\n");
    EXPECT_FALSE(runs.stopped());
}

TEST(ProgramRuns, WhatRunsAtTheDeadlineIsKilledAndWhatStartsTooLateNeverRuns) {
    const std::vector<std::vector<std::string>> lists = {{"/bin/sleep", "30"},
                                                         {"/bin/echo", "done"}};
    ProgramRuns late;
    late.Start(lists, Clock::now() - 1ms);
    for (const ProgramRun& run : late.runs()) {
        EXPECT_EQ(run.end, ProgramRun::End::kNotStarted);
        EXPECT_EQ(run.startError, ETIME);
    }

    ProgramRuns runs;
    runs.Start(lists, Clock::now() + 10s);
    runs.Wait(Clock::now() + 300ms);
    EXPECT_EQ(runs.runs()[0].end, ProgramRun::End::kKilled);
    EXPECT_EQ(runs.runs()[0].exitCode, 128 + SIGKILL);
    EXPECT_EQ(runs.runs()[1].end, ProgramRun::End::kExited);
    EXPECT_EQ(runs.runs()[1].output, "done\n");
}

TEST(ProgramRuns, AReadableStopDescriptorEndsTheWaitAndIsLeftUnread) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    const UniqueFd readEnd(fds[0]);
    const UniqueFd writeEnd(fds[1]);
    const char signal = 2;
    ASSERT_EQ(::write(writeEnd.get(), &signal, 1), 1);

    const std::vector<std::vector<std::string>> lists = {{"/bin/sleep", "30"}};
    ProgramRuns runs;
    runs.Start(lists, Clock::now() + 10s);
    runs.Wait(Clock::now() + 30s, readEnd.get());
    EXPECT_TRUE(runs.stopped());
    EXPECT_EQ(runs.runs()[0].end, ProgramRun::End::kStopped);
    char byte = 0;
    EXPECT_EQ(::read(readEnd.get(), &byte, 1), 1);  // the stop signal's own reader still sees it
}

TEST(ProgramRuns, HundredsAtOnceLeaveNoDescriptorOpen) {
    const std::size_t before = OpenDescriptors();
    {
        const std::vector<std::vector<std::string>> lists(300, {"/bin/echo", "x"});
        ProgramRuns runs;
        runs.Start(lists, Clock::now() + 30s);
        runs.Wait(Clock::now() + 30s);
        for (const ProgramRun& run : runs.runs()) {
            ASSERT_EQ(run.end, ProgramRun::End::kExited);
            EXPECT_EQ(run.output, "x\n");
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace velmora
