#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include <QObject>
#include <QUdpSocket>

#include "protocol/wire_constants.h"

namespace velmora {

// The one socket on the write-progress port for every upload of an update. Each
// datagram goes to the upload whose camera sent it; datagrams from any other
// address are dropped, so one camera's progress never moves another's.
class ProgressListener final : public QObject {
    Q_OBJECT

  public:
    // Gets the datagram's write percentage.
    using Handler = std::function<void(int percent)>;

    explicit ProgressListener(std::uint16_t port = kWriteProgressPort, QObject* parent = nullptr);

    // Binds the port on every local address, without sharing it. Returns the
    // operator's message when that fails.
    std::optional<QString> Open();
    void Close();
    bool isOpen() const { return m_socket.state() == QAbstractSocket::BoundState; }
    std::uint16_t port() const { return m_port; }

    // One upload per camera address; false when the address is taken.
    bool Subscribe(std::uint32_t cameraIpv4, Handler handler);
    void Unsubscribe(std::uint32_t cameraIpv4);
    std::size_t subscriberCount() const { return m_handlers.size(); }

  private:
    void OnReadyRead();

    std::uint16_t m_port;
    QUdpSocket m_socket;
    std::unordered_map<std::uint32_t, Handler> m_handlers;
};

}  // namespace velmora
