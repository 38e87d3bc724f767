#include "cli/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace velmora::cli {
namespace {

// Only what a signal handler may touch: the pipe's write end and a count.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_count{0};

extern "C" void OnStopSignal(int number) {
    if (g_count.fetch_add(1) > 0) {
        _exit(128 + number);  // the second one: at once
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

void Install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

StopSignals::StopSignals() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // no clean stop; the default handling stays
    }
    m_read = UniqueFd(fds[0]);
    m_write = UniqueFd(fds[1]);
    m_notifier = new QSocketNotifier(m_read.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::OnReadable);
    g_count.store(0);
    g_writeFd.store(m_write.get());
    Install(OnStopSignal);
}

StopSignals::~StopSignals() {
    if (m_write.valid()) {
        Install(SIG_DFL);
        g_writeFd.store(-1);
    }
}

void StopSignals::OnReadable() {
    unsigned char byte = 0;
    while (::read(m_read.get(), &byte, 1) == 1) {
        if (m_signal == 0) {
            m_signal = byte;
            emit stopRequested(m_signal);
        }
    }
}

}  // namespace velmora::cli
