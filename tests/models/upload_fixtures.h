#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cstdint>
#include <memory>
#include <vector>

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
    enum class Mode { kReadAll, kNeverRead, kCloseAfter };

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
        if (m_mode == Mode::kCloseAfter && m_received.size() >= m_closeAfter) {
            socket->abort();
        }
    }

    Mode m_mode;
    qint64 m_closeAfter;
    QTcpServer m_server;
    QByteArray m_received;
    int m_connections = 0;
    bool m_peerClosed = false;
};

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

// Collects the requests multicast by a SendSocket on a test request port.
class MulticastCapture final {
  public:
    explicit MulticastCapture(std::uint16_t port = kTestRequestPort)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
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

    // Everything that arrived since the last call.
    std::vector<SearchPacket> Take() {
        std::vector<SearchPacket> packets;
        SearchPacket::Bytes bytes{};
        while (::recv(m_fd.get(), bytes.data(), bytes.size(), 0) == kPacketSize) {
            packets.emplace_back(bytes);
        }
        return packets;
    }

  private:
    UniqueFd m_fd;
};

}  // namespace velmora::test
