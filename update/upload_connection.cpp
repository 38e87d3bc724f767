#include "update/upload_connection.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace velmora {
namespace {

// A camera answers an upload with a short page; it is read and dropped so
// that the descriptor does not stay readable.
constexpr std::size_t kDiscardBuffer = 2048;
constexpr int kReadsPerWake = 8;

}  // namespace

UploadConnection::UploadConnection(QObject* parent) : QObject(parent) {}

UploadConnection::~UploadConnection() {
    StopNotifiers();
}

int UploadConnection::Connect(std::uint32_t ipv4, std::uint16_t port) {
    StopNotifiers();
    m_error = 0;
    m_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_fd.valid()) {
        return errno;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ipv4);
    int error = 0;
    if (::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        error = errno;
    }
    m_connecting = true;
    if (error != 0) {
        // A refusal at once goes out from the event loop, as it would after a wait.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (m_connecting) {
                    m_connecting = false;
                    emit connectFailed(error);
                }
            },
            Qt::QueuedConnection);
        return 0;
    }
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Write);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this,
            &UploadConnection::OnWritable);
    return 0;
}

void UploadConnection::OnWritable() {
    if (!m_connecting) {
        WatchWritable(false);
        emit writable();
        return;
    }
    m_connecting = false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        StopNotifiers();
        emit connectFailed(error);
        return;
    }
    m_writeNotifier->setEnabled(false);
    m_readNotifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &UploadConnection::OnReadable);
    emit connected();
}

UploadConnection::Sent UploadConnection::Send(std::span<const iovec> pieces) {
    if (!m_fd.valid() || m_connecting) {
        return {0, ENOTCONN};
    }
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(pieces.data());
    message.msg_iovlen = pieces.size();
    for (;;) {
        const ssize_t taken = ::sendmsg(m_fd.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (taken >= 0) {
            return {static_cast<std::uint64_t>(taken), 0};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {0, EAGAIN};
        }
        m_error = errno;
        return {0, m_error};
    }
}

void UploadConnection::WatchWritable(bool on) {
    if (m_writeNotifier && !m_connecting) {
        m_writeNotifier->setEnabled(on);
    }
}

void UploadConnection::OnReadable() {
    std::array<char, kDiscardBuffer> discard{};
    for (int i = 0; i < kReadsPerWake; ++i) {
        const ssize_t got = ::recv(m_fd.get(), discard.data(), discard.size(), MSG_DONTWAIT);
        if (got > 0) {
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (got < 0) {
            m_error = errno;
        }
        // The end, in order or not: nothing more will come to read.
        m_readNotifier->setEnabled(false);
        emit ended();
        return;
    }
}

std::optional<AckSample> UploadConnection::Sample(std::uint64_t handedOver) const {
    return SampleAcks(m_fd.get(), handedOver, m_error);
}

void UploadConnection::Reset() {
    StopNotifiers();
    if (m_fd.valid()) {
        const linger reset{1, 0};
        ::setsockopt(m_fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    m_fd.reset();
    m_connecting = false;
}

void UploadConnection::Close() {
    StopNotifiers();
    m_fd.reset();
    m_connecting = false;
}

void UploadConnection::StopNotifiers() {
    // Before the descriptor closes: a notifier must not outlive its descriptor.
    m_readNotifier.reset();
    m_writeNotifier.reset();
}

}  // namespace velmora
