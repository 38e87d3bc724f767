#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora::test {

// Away from the product's fixed ports.
inline constexpr std::uint16_t kTestProgressPort = 49165;
inline constexpr std::uint16_t kTestRequestPort = 49163;

// A camera's HTTP side: takes connections on one address and keeps what they
// send. How it reads is the fault under test.
class UploadSink final : public QObject {
  public:
    // After closeAfter bytes, kResetAfter resets the connection; kHalfCloseAfter
    // closes its own side in order (FIN) and reads on.
    enum class Mode { kReadAll, kNeverRead, kResetAfter, kHalfCloseAfter };

    explicit UploadSink(const QHostAddress& address, quint16 port = 0, Mode mode = Mode::kReadAll,
                        qint64 closeAfter = 0)
        : m_mode(mode), m_closeAfter(closeAfter) {
        m_server.listen(address, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool listening() const { return m_server.isListening(); }
    const QByteArray& received() const { return m_received; }
    int connections() const { return m_connections; }
    bool peerClosed() const { return m_peerClosed; }

    // A sink that has not read so far starts reading everything.
    void StartReading() {
        m_mode = Mode::kReadAll;
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
            socket->setReadBufferSize(0);
            Read(socket);
        }
    }

  private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->setParent(this);
            if (m_mode == Mode::kNeverRead) {
                socket->setReadBufferSize(1);
            }
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this,
                             [this] { m_peerClosed = true; });
        }
    }

    void Read(QTcpSocket* socket) {
        if (m_mode == Mode::kNeverRead) {
            return;
        }
        m_received += socket->readAll();
        if (m_received.size() < m_closeAfter || m_closed) {
            return;
        }
        if (m_mode == Mode::kResetAfter) {
            const linger reset{1, 0};
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                         &reset, sizeof reset);
            socket->abort();
        } else if (m_mode == Mode::kHalfCloseAfter) {
            m_closed = true;
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
        }
    }

    Mode m_mode;
    qint64 m_closeAfter;
    QTcpServer m_server;
    QByteArray m_received;
    int m_connections = 0;
    bool m_peerClosed = false;
    bool m_closed = false;
};

// A listening TCP socket whose accepted connections announce a window no
// larger than receiveBuffer allows from the handshake on (set before listen);
// receiveBuffer 0 leaves the system's. -1 when it cannot be made.
inline int ListeningSocket(const QHostAddress& address, quint16 port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Bytes a connected socket holds: in Qt's buffer and in the kernel's queue.
inline qint64 BytesHeld(QTcpSocket& socket) {
    int inKernel = 0;
    if (socket.socketDescriptor() < 0 ||
        ::ioctl(static_cast<int>(socket.socketDescriptor()), FIONREAD, &inKernel) != 0) {
        inKernel = 0;
    }
    return socket.bytesAvailable() + inKernel;
}

// Sends write-progress datagrams from a given loopback address.
inline void SendProgress(const QHostAddress& from, std::uint8_t percent,
                         std::uint16_t port = kTestProgressPort, int length = 4) {
    QUdpSocket socket;
    socket.bind(from, 0);
    QByteArray datagram(length, '\0');
    if (length > 0) {
        datagram[0] = static_cast<char>(percent);
    }
    socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port);
}

// A camera written for these tests alone, to show what a real camera may do
// around the end of an upload. It reads the request itself, knows where the
// body ends, and reports write progress from its own address.
class FakeCamera final : public QObject {
  public:
    enum class Behaviour {
        kEarly100,      // 100 on the head, a slow read through a small window, then 10, 60, 100
        kFast,          // reads at once and reports 100 the moment it has the body
        kResetMidBody,  // resets the connection halfway through the body
        kCloseThen100,  // closes once it has everything, then reports 100
    };
    static constexpr int kReceiveBuffer = 16 * 1024;
    static constexpr qint64 kSlowPiece = 20 * 1024;  // every 10 ms: about 2 MB/s

    FakeCamera(const QHostAddress& address, Behaviour behaviour, quint16 port = 0,
               std::uint16_t progressPort = kTestProgressPort)
        : m_address(address), m_behaviour(behaviour), m_progressPort(progressPort) {
        // A small window where the test needs the camera's stack to lag its
        // reading: a large one could take the whole request before the camera
        // reads half of it.
        const bool small =
            behaviour == Behaviour::kEarly100 || behaviour == Behaviour::kResetMidBody;
        const int fd = ListeningSocket(address, port, small ? kReceiveBuffer : 0);
        if (fd >= 0 && !m_server.setSocketDescriptor(fd)) {
            ::close(fd);
        }
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
        m_slowTimer.setInterval(10);
        QObject::connect(&m_slowTimer, &QTimer::timeout, this, [this] { Read(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool listening() const { return m_server.isListening(); }
    // The whole request has reached this camera's TCP stack, read or not.
    bool stackHasWholeRequest() const {
        if (m_expected < 0) {
            return false;
        }
        return m_read.size() + (m_socket ? BytesHeld(*m_socket) : 0) >= m_expected;
    }
    bool bodyRead() const { return m_expected >= 0 && m_read.size() >= m_expected; }
    bool realHundredSent() const { return m_realHundredSent; }
    qint64 bytesRead() const { return m_read.size(); }

  private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            m_socket = socket;
            if (m_behaviour == Behaviour::kEarly100) {
                // Qt must not drain the kernel for us: the window stays small.
                socket->setReadBufferSize(kReceiveBuffer);
                m_slowTimer.start();
            } else {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { Read(); });
            }
        }
    }

    void Read() {
        if (!m_socket) {
            return;
        }
        const bool slow = m_behaviour == Behaviour::kEarly100;
        m_read += slow ? m_socket->read(kSlowPiece) : m_socket->readAll();
        if (m_expected < 0) {
            const qsizetype end = m_read.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const qsizetype at = m_read.indexOf("Content-Length: ");
            const qsizetype eol = m_read.indexOf("\r\n", at);
            m_expected = end + 4 + m_read.mid(at + 16, eol - at - 16).toLongLong();
            if (m_behaviour == Behaviour::kEarly100) {
                SendProgress(m_address, 100, m_progressPort);
            }
        }
        if (m_behaviour == Behaviour::kResetMidBody && m_read.size() > m_expected / 2) {
            const linger reset{1, 0};
            ::setsockopt(static_cast<int>(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                         &reset, sizeof reset);
            m_socket->abort();
            m_socket = nullptr;
            return;
        }
        if (m_read.size() < m_expected || m_finishedBody) {
            return;
        }
        m_finishedBody = true;
        m_slowTimer.stop();
        switch (m_behaviour) {
            case Behaviour::kEarly100:
                for (const int percent : {10, 60, 100}) {
                    SendProgress(m_address, static_cast<std::uint8_t>(percent), m_progressPort);
                }
                break;
            case Behaviour::kFast:
                SendProgress(m_address, 100, m_progressPort);
                break;
            case Behaviour::kCloseThen100:
                QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] {
                    SendProgress(m_address, 100, m_progressPort);
                    m_realHundredSent = true;
                });
                m_socket->disconnectFromHost();
                return;
            case Behaviour::kResetMidBody:
                break;
        }
        m_realHundredSent = true;
    }

    QHostAddress m_address;
    Behaviour m_behaviour;
    std::uint16_t m_progressPort;
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QTimer m_slowTimer;
    QByteArray m_read;
    qint64 m_expected = -1;
    bool m_finishedBody = false;
    bool m_realHundredSent = false;
};

// A camera whose reading the test steps: one connection through a small
// window, read straight from the kernel and only as far as the test allows, so
// that what its stack has taken (and acknowledged) stands still while the test
// looks.
class SteppedCamera final : public QObject {
  public:
    static constexpr int kReceiveBuffer = 16 * 1024;

    explicit SteppedCamera(const QHostAddress& address)
        : m_listener(ListeningSocket(address, 0, kReceiveBuffer)),
          m_accept(m_listener.get(), QSocketNotifier::Read) {
        QObject::connect(&m_accept, &QSocketNotifier::activated, this, [this] { Accept(); });
    }

    bool listening() const { return m_listener.valid(); }
    quint16 port() const {
        sockaddr_in in{};
        socklen_t length = sizeof in;
        ::getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&in), &length);
        return ntohs(in.sin_port);
    }
    bool readToLimit() const { return m_read >= m_limit; }
    // Read or queued in the kernel: what this camera's stack took.
    qint64 bytesTaken() const {
        int queued = 0;
        if (!m_connection.valid() || ::ioctl(m_connection.get(), FIONREAD, &queued) != 0) {
            queued = 0;
        }
        return m_read + queued;
    }

    // Reads on until `limit` bytes of the request are read.
    void ReadUpTo(qint64 limit) {
        m_limit = limit;
        Read();
    }
    // Reads what is left until the connection ends: 0 when the uploader
    // closed it in order, the error (ECONNRESET) when it reset it, ETIMEDOUT
    // when it did neither within five seconds.
    int ReadToEnd() {
        m_reader.reset();
        char buffer[64 * 1024];
        for (;;) {
            pollfd wait{m_connection.get(), POLLIN, 0};
            if (::poll(&wait, 1, 5000) != 1) {
                return ETIMEDOUT;
            }
            const ssize_t n = ::recv(m_connection.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) {
                return 0;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return errno;
            }
            m_read += std::max<ssize_t>(n, 0);
        }
    }
    // Drops the connection with a reset.
    void Reset() {
        const linger reset{1, 0};
        ::setsockopt(m_connection.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        m_reader.reset();
        m_connection.reset();
    }

  private:
    void Accept() {
        UniqueFd fd(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.valid() || m_connection.valid()) {
            return;
        }
        m_connection = std::move(fd);
        m_reader = std::make_unique<QSocketNotifier>(m_connection.get(), QSocketNotifier::Read);
        QObject::connect(m_reader.get(), &QSocketNotifier::activated, this, [this] { Read(); });
    }

    void Read() {
        char buffer[64 * 1024];
        while (m_connection.valid() && m_read < m_limit) {
            const ssize_t n = ::recv(m_connection.get(), buffer,
                                     static_cast<std::size_t>(std::min<qint64>(
                                         static_cast<qint64>(sizeof buffer), m_limit - m_read)),
                                     0);
            if (n <= 0) {
                break;
            }
            m_read += n;
        }
        // Woken again only while there is reading to do: a notifier left on
        // over unread bytes would fire without end.
        if (m_reader) {
            m_reader->setEnabled(m_read < m_limit);
        }
    }

    UniqueFd m_listener;
    QSocketNotifier m_accept;
    UniqueFd m_connection;
    std::unique_ptr<QSocketNotifier> m_reader;
    qint64 m_read = 0;
    qint64 m_limit = 0;
};

// Collects the requests multicast by a SendSocket on a test request port.
// Takes a UDP port alone, which works only once its listener has let it go;
// what is sent there afterwards reaches the probe and nobody else.
class PortProbe final {
  public:
    explicit PortProbe(std::uint16_t port)
        : m_bound(m_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {}

    bool bound() const { return m_bound; }
    bool hasDatagram() { return m_socket.hasPendingDatagrams(); }

  private:
    QUdpSocket m_socket;
    bool m_bound;
};

class MulticastCapture final {
  public:
    explicit MulticastCapture(std::uint16_t port = kTestRequestPort)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)), m_port(port) {
        const int on = 1;
        setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        ::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
        ip_mreq group{};
        inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
        group.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        setsockopt(m_fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    }

    int fd() const { return m_fd.get(); }

    // Everything that arrived since the last call.
    std::vector<SearchPacket> Take() {
        std::vector<SearchPacket> packets;
        SearchPacket::Bytes bytes{};
        while (::recv(m_fd.get(), bytes.data(), bytes.size(), 0) == kPacketSize) {
            packets.emplace_back(bytes);
        }
        return packets;
    }

    // Everything sent to the port before this call: a one-byte marker sent now
    // queues behind all of it, so once the marker is in nothing earlier is missing.
    std::vector<SearchPacket> TakeAll() {
        std::vector<SearchPacket> packets;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::uint8_t marker = 0x7E;
        ::sendto(m_fd.get(), &marker, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        SearchPacket::Bytes bytes{};
        pollfd wait{m_fd.get(), POLLIN, 0};
        while (::poll(&wait, 1, 5000) > 0) {
            const ssize_t n = ::recv(m_fd.get(), bytes.data(), bytes.size(), 0);
            if (n == 1 && bytes[0] == marker) {
                return packets;
            }
            if (n == kPacketSize) {
                packets.emplace_back(bytes);
            }
        }
        ADD_FAILURE() << "the marker datagram did not come back within 5 s";
        return packets;
    }

  private:
    UniqueFd m_fd;
    std::uint16_t m_port;
};

}  // namespace velmora::test
