#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "protocol/unique_fd.h"

namespace velmora {

// How one program of a ProgramRuns ended.
struct ProgramRun {
    enum class End {
        kNotStarted,  // it could not start, or not before the start deadline
        kExited,      // it ended of itself; exitCode says how
        kKilled,      // it was still running at the deadline
        kStopped,     // the stop descriptor became readable first
    };
    End end = End::kNotStarted;
    int startError = 0;  // errno when it could not start (ENOENT: missing)
    int exitCode = -1;   // 128 + the signal when one ended it
    std::string output;  // what it wrote to stdout, the first 64 KiB
};

// Many programs run at once, each from an argument list (never a shell), with
// their stdout read and their stdin and stderr on /dev/null, in the C locale
// so their words can be read. Whatever still runs when the deadline passes,
// or when the object goes, is killed and reaped: no child outlives it.
class ProgramRuns final {
  public:
    using Clock = std::chrono::steady_clock;

    ProgramRuns() = default;
    ProgramRuns(const ProgramRuns&) = delete;
    ProgramRuns& operator=(const ProgramRuns&) = delete;
    ~ProgramRuns();

    // Starts each argument list (the first word a path); those that cannot
    // start by `startBy` (descriptors or processes run out, or time) are
    // kNotStarted. Call once.
    void Start(std::span<const std::vector<std::string>> argumentLists, Clock::time_point startBy);
    // Waits until every started program has ended, `deadline` passes, or
    // `stopFd` (when not -1) becomes readable, which it does not read.
    void Wait(Clock::time_point deadline, int stopFd = -1);

    const std::vector<ProgramRun>& runs() const { return m_runs; }
    bool stopped() const { return m_stopped; }

  private:
    struct Child {
        pid_t pid = -1;
        UniqueFd out;
        bool reaped = false;
    };
    void Read(std::size_t index);
    bool Reap(std::size_t index, bool block);
    void KillAll(ProgramRun::End why);

    std::vector<ProgramRun> m_runs;
    std::vector<Child> m_children;
    bool m_stopped = false;
};

}  // namespace velmora
