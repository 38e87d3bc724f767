#include "update/progress_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include <QMetaObject>

#include "net/datagram_drain.h"
#include "net/socket_address.h"
#include "net/worker_stop.h"
#include "protocol/ipv4_subnet.h"
#include "protocol/qt_text.h"
#include "update/update_log.h"
#include "update/update_messages.h"
#include "update/update_progress.h"

namespace velmora {
namespace {

// Only the first byte counts; a longer datagram arrives cut, which is harmless.
constexpr std::size_t kDatagramRoom = 64;

}  // namespace

ProgressListener::ProgressListener(std::uint16_t port, QObject* parent)
    : QObject(parent), m_port(port) {}

ProgressListener::~ProgressListener() {
    Close();
}

std::optional<QString> ProgressListener::Open() {
    if (isOpen()) {
        return std::nullopt;
    }
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!socket.valid() || !wake.valid()) {
        qCWarning(lcUpdate) << "write-progress socket:" << std::strerror(errno);
        return QStringFromLatin1(kUpdateSocketCreateFailed);
    }
    DatagramDrain::PrepareSocket(socket.get());
    const sockaddr_in any = SocketAddress({0, 0, 0, 0}, m_port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        qCWarning(lcUpdate) << "write-progress port" << m_port << std::strerror(errno);
        return QStringFromLatin1(kUpdateSocketBindFailed);
    }
    m_socket = std::move(socket);
    m_wake = std::move(wake);
    m_dropped.store(0, std::memory_order_relaxed);
    ++m_generation;
    m_running.store(true);
    m_thread = std::thread([this, generation = m_generation] { ReceiveLoop(generation); });
    return std::nullopt;
}

void ProgressListener::Close() {
    if (!m_thread.joinable()) {
        return;
    }
    StopWorker(m_thread, m_running, m_wake);
    m_socket.reset();
    m_wake.reset();
    ++m_generation;
}

bool ProgressListener::Subscribe(std::uint32_t cameraIpv4, Handler handler) {
    return m_handlers.try_emplace(cameraIpv4, std::move(handler)).second;
}

void ProgressListener::Unsubscribe(std::uint32_t cameraIpv4) {
    m_handlers.erase(cameraIpv4);
}

void ProgressListener::ReceiveLoop(std::uint64_t generation) {
    DatagramDrain drain(kDatagramRoom);
    std::array<pollfd, 2> waits = {{{m_socket.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
    while (m_running.load()) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (waits[1].revents != 0) {
            break;
        }
        // Everything queued before waiting again.
        drain.Drain(m_socket.get(), [&](std::span<const DrainedDatagram> datagrams) {
            std::vector<ProgressReport> batch;
            batch.reserve(datagrams.size());
            for (const DrainedDatagram& datagram : datagrams) {
                // An empty datagram carries no percentage.
                if (!datagram.bytes.empty()) {
                    batch.push_back({AddressValue(datagram.source), datagram.bytes[0]});
                }
            }
            if (!batch.empty()) {
                // The listener is the context: a batch for one that is gone is dropped.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, batch = std::move(batch)] { Dispatch(generation, batch); },
                    Qt::QueuedConnection);
            }
            return m_running.load();
        });
        m_dropped.store(drain.dropped(), std::memory_order_relaxed);
    }
}

void ProgressListener::Dispatch(std::uint64_t generation,
                                const std::vector<ProgressReport>& batch) {
    if (generation != m_generation) {
        return;  // received before the socket was closed
    }
    for (const ProgressReport& report : batch) {
        const auto found = m_handlers.find(report.sender);
        if (found == m_handlers.end()) {
            continue;  // not a camera of this update
        }
        const auto percent = WritePercentOf(std::span<const std::uint8_t>(&report.firstByte, 1));
        if (!percent) {
            continue;
        }
        qCDebug(lcUpdate, "Update Write [%d] ", *percent);
        // A copy: the handler may end its upload and unsubscribe itself.
        const Handler handler = found->second;
        handler(*percent);
        // A handler may also close the listener; the rest of the batch is stale.
        if (generation != m_generation) {
            return;
        }
    }
}

}  // namespace velmora
