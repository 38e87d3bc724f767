#include "net/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora {
namespace {

constexpr std::size_t kOutputLimit = 64 * 1024;

// posix_spawn's file actions and attributes, freed with the object.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool ready = false;

    SpawnSetup() {
        if (::posix_spawn_file_actions_init(&actions) != 0) {
            return;
        }
        if (::posix_spawnattr_init(&attributes) != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return;
        }
        // The child starts with no blocked signal and the default handling
        // of those a command line catches, whatever this process does.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int number : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD}) {
            sigaddset(&defaults, number);
        }
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        ready = true;
    }
    ~SpawnSetup() {
        if (ready) {
            ::posix_spawn_file_actions_destroy(&actions);
            ::posix_spawnattr_destroy(&attributes);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int Remaining(ProgramRuns::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ProgramRuns::Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

}  // namespace

ProgramRuns::~ProgramRuns() {
    KillAll(ProgramRun::End::kKilled);
}

void ProgramRuns::Start(std::span<const std::vector<std::string>> argumentLists,
                        Clock::time_point startBy) {
    m_runs.assign(argumentLists.size(), ProgramRun{});
    m_children.clear();
    m_children.resize(argumentLists.size());
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const UniqueFd devNullFd(devNull);
    char locale[] = "LC_ALL=C";
    char* environment[] = {locale, nullptr};
    for (std::size_t i = 0; i < argumentLists.size(); ++i) {
        ProgramRun& run = m_runs[i];
        const std::vector<std::string>& words = argumentLists[i];
        if (words.empty() || devNull < 0) {
            run.startError = words.empty() ? EINVAL : EMFILE;
            continue;
        }
        if (Clock::now() > startBy) {
            run.startError = ETIME;
            continue;
        }
        int pipeFds[2] = {-1, -1};
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            run.startError = errno;
            continue;
        }
        UniqueFd readEnd(pipeFds[0]);
        const UniqueFd writeEnd(pipeFds[1]);
        SpawnSetup setup;
        if (!setup.ready) {
            run.startError = ENOMEM;
            continue;
        }
        // dup2 clears close-on-exec on the copies: only these three pass.
        ::posix_spawn_file_actions_adddup2(&setup.actions, devNull, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&setup.actions, devNull, STDERR_FILENO);
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, argv.front(), &setup.actions, &setup.attributes,
                                        argv.data(), environment);
        if (error != 0) {
            run.startError = error;
            continue;
        }
        m_children[i].pid = pid;
        m_children[i].out = std::move(readEnd);
        run.end = ProgramRun::End::kKilled;  // until it is seen to end
    }
}

void ProgramRuns::Read(std::size_t index) {
    Child& child = m_children[index];
    std::string& output = m_runs[index].output;
    char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(child.out.get(), buffer, sizeof buffer);
        if (length > 0) {
            const auto room = kOutputLimit - std::min(kOutputLimit, output.size());
            output.append(buffer, std::min(room, static_cast<std::size_t>(length)));
            continue;
        }
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            child.out.reset();  // the end of its output
        }
        return;
    }
}

bool ProgramRuns::Reap(std::size_t index, bool block) {
    Child& child = m_children[index];
    if (child.pid < 0 || child.reaped) {
        return true;
    }
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(child.pid, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return false;
    }
    child.reaped = true;
    if (done == child.pid) {
        m_runs[index].exitCode = WIFEXITED(status)
                                     ? WEXITSTATUS(status)
                                     : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return true;
}

void ProgramRuns::Wait(Clock::time_point deadline, int stopFd) {
    std::vector<pollfd> waits;
    std::vector<std::size_t> owners;
    for (;;) {
        waits.clear();
        owners.clear();
        bool exiting = false;  // output ended, the process not yet reaped
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            Child& child = m_children[i];
            if (child.pid < 0 || child.reaped) {
                continue;
            }
            if (child.out.valid()) {
                waits.push_back({child.out.get(), POLLIN, 0});
                owners.push_back(i);
            } else if (Reap(i, false)) {
                m_runs[i].end = ProgramRun::End::kExited;
            } else {
                exiting = true;
            }
        }
        if (waits.empty() && !exiting) {
            return;
        }
        if (stopFd >= 0) {
            waits.push_back({stopFd, POLLIN, 0});
        }
        const int timeout = exiting ? std::min(Remaining(deadline), 5) : Remaining(deadline);
        if (timeout == 0 && Clock::now() >= deadline) {
            KillAll(ProgramRun::End::kKilled);
            return;
        }
        const int ready = ::poll(waits.data(), waits.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            KillAll(ProgramRun::End::kKilled);
            return;
        }
        if (stopFd >= 0 && (waits.back().revents & (POLLIN | POLLHUP)) != 0) {
            m_stopped = true;
            KillAll(ProgramRun::End::kStopped);
            return;
        }
        for (std::size_t k = 0; k < owners.size(); ++k) {
            if (waits[k].revents != 0) {
                Read(owners[k]);
            }
        }
    }
}

void ProgramRuns::KillAll(ProgramRun::End why) {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Child& child = m_children[i];
        if (child.pid < 0 || child.reaped) {
            continue;
        }
        // It may have ended a moment ago; its output and verdict then stand.
        if (child.out.valid()) {
            Read(i);
        }
        if (Reap(i, false)) {
            m_runs[i].end = ProgramRun::End::kExited;
            continue;
        }
        ::kill(child.pid, SIGKILL);
        Reap(i, true);
        m_runs[i].end = why;
        child.out.reset();
    }
}

}  // namespace velmora
