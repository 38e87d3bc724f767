#include "update/progress_listener.h"

#include <span>

#include <QNetworkDatagram>
#include <QVariant>

#include "protocol/qt_text.h"
#include "update/update_log.h"
#include "update/update_messages.h"
#include "update/update_progress.h"

namespace velmora {
namespace {

constexpr int kReceiveBuffer = 1024 * 1024;

}  // namespace

ProgressListener::ProgressListener(std::uint16_t port, QObject* parent)
    : QObject(parent), m_port(port) {
    connect(&m_socket, &QUdpSocket::readyRead, this, &ProgressListener::OnReadyRead);
}

std::optional<QString> ProgressListener::Open() {
    if (isOpen()) {
        return std::nullopt;
    }
    if (m_socket.bind(QHostAddress::AnyIPv4, m_port, QAbstractSocket::DontShareAddress)) {
        // Many cameras may report at once while the event loop is busy sending.
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                 QVariant(kReceiveBuffer));
        return std::nullopt;
    }
    qCWarning(lcUpdate) << "write-progress port" << m_port << m_socket.errorString();
    const auto error = m_socket.error();
    m_socket.abort();
    const std::string_view message = error == QAbstractSocket::SocketResourceError
                                         ? kUpdateSocketCreateFailed
                                         : kUpdateSocketBindFailed;
    return QStringFromLatin1(message);
}

void ProgressListener::Close() {
    m_socket.abort();
}

bool ProgressListener::Subscribe(std::uint32_t cameraIpv4, Handler handler) {
    return m_handlers.try_emplace(cameraIpv4, std::move(handler)).second;
}

void ProgressListener::Unsubscribe(std::uint32_t cameraIpv4) {
    m_handlers.erase(cameraIpv4);
}

void ProgressListener::OnReadyRead() {
    // Drain everything: a datagram left unread would stop readyRead for good.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        bool isIpv4 = false;
        const std::uint32_t sender = datagram.senderAddress().toIPv4Address(&isIpv4);
        const auto found = m_handlers.find(sender);
        if (!isIpv4 || found == m_handlers.end()) {
            continue;  // not a camera of this update
        }
        const QByteArray data = datagram.data();
        const auto percent = WritePercentOf(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                          static_cast<std::size_t>(data.size())));
        if (!percent) {
            continue;
        }
        qCDebug(lcUpdate, "Update Write [%d] ", *percent);
        // A copy: the handler may end its upload and unsubscribe itself.
        const Handler handler = found->second;
        handler(*percent);
    }
}

}  // namespace velmora
