#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

// How the fake device wants a login for the calls behind it.
enum class FakeLogin { kNone, kUsernameToken, kHttpDigest, kBasicOnly };

struct FakeDeviceSetup {
    FakeLogin login = FakeLogin::kNone;
    std::string username = "admin";
    std::string password;
    std::int64_t clockSkewS = 0;
    std::string holdAction;       // never answered
    std::string faultAction;      // answered by a Fault that is not about the login
    std::string oversizedAction;  // answered past the reply cap
    int holdUntilOpen = 0;        // replies wait until this many connections are open at once
};

struct SeenRequest {
    std::string action;  // "GetHostname"
    std::string body;
    std::string authorization;
};

// A device service on one address of loopback, answering each call with a
// canned ONVIF reply and checking logins as a camera does.
class FakeOnvifDevice final : public QObject {
  public:
    FakeOnvifDevice(const QHostAddress& address, FakeDeviceSetup setup)
        : m_setup(std::move(setup)) {
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connections = 0, open = 0, maxOpen = 0;
    int loginRequests = 0;                   // requests that carried a login
    int refusedLogins = 0;                   // of those, refused
    std::vector<std::int64_t> createdSkewS;  // each Created minus the device's clock
    std::vector<SeenRequest> requests;

  private:
    static std::string Capture(const std::string& text, const QString& pattern) {
        const auto match = QRegularExpression(pattern).match(QString::fromStdString(text));
        return match.hasMatch() ? match.captured(1).toStdString() : std::string();
    }
    static QByteArray Md5Hex(const std::string& text) {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
            .toHex();
    }
    static bool IsOpenCall(const std::string& action) {
        return action == "GetSystemDateAndTime" || action == "GetHostname";
    }
    std::int64_t DeviceNow() const {
        return QDateTime::currentSecsSinceEpoch() + m_setup.clockSkewS;
    }

    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            maxOpen = std::max(maxOpen, ++open);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --open;
                m_buffers.erase(socket);
                socket->deleteLater();
            });
        }
        if (m_setup.holdUntilOpen > 0 && open >= m_setup.holdUntilOpen) {
            m_setup.holdUntilOpen = 0;
            for (auto& [socket, request] : m_held) {
                Answer(socket, request);
            }
            m_held.clear();
        }
    }

    void Read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const auto headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        const std::string head = buffer.left(headEnd).toStdString();
        const auto length =
            std::stoul("0" + Capture(head, QStringLiteral("Content-Length: (\\d+)")));
        if (static_cast<std::size_t>(buffer.size()) <
            static_cast<std::size_t>(headEnd) + 4 + length) {
            return;
        }
        SeenRequest request{Capture(head, QStringLiteral("action=\"[^\"]*/(\\w+)\"")),
                            buffer.mid(headEnd + 4, static_cast<qsizetype>(length)).toStdString(),
                            Capture(head, QStringLiteral("Authorization: ([^\r\n]*)"))};
        requests.push_back(request);
        if (request.action == m_setup.holdAction) {
            return;
        }
        if (m_setup.holdUntilOpen > 0) {
            m_held.emplace_back(socket, request);
            return;
        }
        Answer(socket, request);
    }

    bool TokenAccepted(const SeenRequest& request) {
        const std::string nonce = Capture(request.body, QStringLiteral("Nonce[^>]*>([^<]+)<"));
        const std::string created = Capture(request.body, QStringLiteral("Created[^>]*>([^<]+)<"));
        const std::string digest = Capture(request.body, QStringLiteral("Password[^>]*>([^<]+)<"));
        if (nonce.empty() && digest.empty()) {
            return false;
        }
        ++loginRequests;
        const auto createdAt = QDateTime::fromString(QString::fromStdString(created), Qt::ISODate);
        createdSkewS.push_back(createdAt.toSecsSinceEpoch() - DeviceNow());
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray::fromBase64(QByteArray::fromStdString(nonce)) +
                                         QByteArray::fromStdString(created + m_setup.password),
                                     QCryptographicHash::Sha1)
                .toBase64();
        const bool fresh = m_nonces.insert(nonce).second;
        const bool accepted =
            fresh && expected.toStdString() == digest &&
            Capture(request.body, QStringLiteral("Username[^>]*>([^<]+)<")) == m_setup.username;
        refusedLogins += accepted ? 0 : 1;
        return accepted;
    }

    bool DigestAccepted(const SeenRequest& request) {
        const std::string& header = request.authorization;
        if (header.empty()) {
            return false;
        }
        ++loginRequests;
        auto param = [&](const char* name) {
            return Capture(header,
                           QStringLiteral("[ ,]%1=\"?([^\",]*)\"?").arg(QLatin1StringView(name)));
        };
        const QByteArray ha1 = Md5Hex(m_setup.username + ":fake:" + m_setup.password);
        const QByteArray ha2 = Md5Hex("POST:" + param("uri"));
        const QByteArray expected =
            Md5Hex(ha1.toStdString() + ":" + param("nonce") + ":" + param("nc") + ":" +
                   param("cnonce") + ":auth:" + ha2.toStdString());
        const bool accepted = header.starts_with("Digest ") &&
                              param("username") == m_setup.username && param("nonce") == "n0nce" &&
                              expected.toStdString() == param("response");
        refusedLogins += accepted ? 0 : 1;
        return accepted;
    }

    void Answer(QTcpSocket* socket, const SeenRequest& request);
    void Reply(QTcpSocket* socket, int status, const std::string& body,
               const std::string& extraHeaders = {});

    FakeDeviceSetup m_setup;
    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<std::pair<QTcpSocket*, SeenRequest>> m_held;
    std::set<std::string> m_nonces;
};

}  // namespace velmora::test
