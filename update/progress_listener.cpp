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

#include "protocol/qt_text.h"
#include "update/update_log.h"
#include "update/update_messages.h"
#include "update/update_progress.h"

namespace velmora {
namespace {

// Room for a burst of reports: thousands of cameras write at once while the
// user-interface thread is busy sending their files.
constexpr int kReceiveBufferBytes = 32 * 1024 * 1024;
constexpr std::size_t kBatch = 64;
// Only the first byte counts; a longer datagram arrives cut, which is harmless.
constexpr std::size_t kDatagramRoom = 64;

void AskForLargeBuffer(int fd) {
    const int size = kReceiveBufferBytes;
    // The forced form passes the system cap when we are allowed to; otherwise
    // the plain request gets as much as the cap allows.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
}

// The kernel's count of datagrams it dropped on the socket, when the message
// carries it (only once there has been a drop).
std::optional<std::uint32_t> DropCountOf(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            std::uint32_t count = 0;
            std::memcpy(&count, CMSG_DATA(c), sizeof count);
            return count;
        }
    }
    return std::nullopt;
}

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
    AskForLargeBuffer(socket.get());
    const int on = 1;
    setsockopt(socket.get(), SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(m_port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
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
    m_running.store(false);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
    m_thread.join();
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
    std::array<std::array<std::uint8_t, kDatagramRoom>, kBatch> buffers;
    std::array<std::array<std::uint8_t, CMSG_SPACE(sizeof(std::uint32_t))>, kBatch> controls;
    std::array<sockaddr_in, kBatch> senders;
    std::array<iovec, kBatch> vectors;
    std::array<mmsghdr, kBatch> messages;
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
        // Drain everything that is queued before waiting again.
        while (m_running.load()) {
            for (std::size_t i = 0; i < kBatch; ++i) {
                vectors[i] = {buffers[i].data(), buffers[i].size()};
                messages[i] = {};
                messages[i].msg_hdr.msg_name = &senders[i];
                messages[i].msg_hdr.msg_namelen = sizeof senders[i];
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_control = controls[i].data();
                messages[i].msg_hdr.msg_controllen = controls[i].size();
            }
            const int count =
                ::recvmmsg(m_socket.get(), messages.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0) {
                break;
            }
            std::vector<ProgressReport> batch;
            batch.reserve(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
                if (const auto dropped = DropCountOf(messages[i].msg_hdr)) {
                    m_dropped.store(*dropped, std::memory_order_relaxed);
                }
                // An empty datagram carries no percentage.
                if (messages[i].msg_len == 0 || senders[i].sin_family != AF_INET) {
                    continue;
                }
                batch.push_back({ntohl(senders[i].sin_addr.s_addr), buffers[i][0]});
            }
            if (!batch.empty()) {
                // The listener is the context: a batch for one that is gone is dropped.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, batch = std::move(batch)] { Dispatch(generation, batch); },
                    Qt::QueuedConnection);
            }
            if (static_cast<std::size_t>(count) < kBatch) {
                break;
            }
        }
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
