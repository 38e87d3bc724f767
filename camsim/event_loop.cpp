#include "camsim/event_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace velmora::camsim {
namespace {

// Read per wake-up before the due answers get their turn.
constexpr std::size_t kReceiveRound = 1024;

std::optional<timespec> TimeUntil(std::optional<SimClock::time_point> due,
                                  SimClock::time_point now) {
    if (!due) {
        return std::nullopt;  // nothing waits: sleep until a datagram or a signal
    }
    const auto left = std::max(SimClock::duration::zero(), *due - now);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<std::time_t>(ns / 1'000'000'000),
                    static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

std::optional<std::string> CamsimStopSignals::Open() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return std::string("cannot block SIGINT and SIGTERM: ") + std::strerror(errno);
    }
    UniqueFd fd(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!fd.valid()) {
        return std::string("cannot watch SIGINT and SIGTERM: ") + std::strerror(errno);
    }
    m_fd = std::move(fd);
    return std::nullopt;
}

void RunUntilStopped(CamsimSocket& socket, CameraSimulator& simulator,
                     const CamsimStopSignals& stop) {
    std::array<pollfd, 2> waits = {{{socket.fd(), POLLIN, 0}, {stop.fd(), POLLIN, 0}}};
    std::vector<ReceivedDatagram> received;
    received.reserve(kReceiveRound);
    while (true) {
        const auto timeout = TimeUntil(simulator.NextDue(), SimClock::now());
        const int ready =
            ::ppoll(waits.data(), waits.size(), timeout ? &*timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        if (waits[0].revents != 0) {
            received.clear();
            socket.ReceiveQueued(kReceiveRound, received);
            for (const ReceivedDatagram& datagram : received) {
                simulator.OnDatagram(datagram, SimClock::now());
            }
        }
        simulator.SendDue(socket, SimClock::now());
    }
}

}  // namespace velmora::camsim
