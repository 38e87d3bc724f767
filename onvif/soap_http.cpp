#include "onvif/soap_http.h"

#include <span>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "onvif/soap_calls.h"

namespace velmora::onvif {
namespace {

bool FitsHeader(const std::string& value) {
    return value.find_first_of("\r\n", 0, 2) == std::string::npos &&
           value.find('\0') == std::string::npos;
}

}  // namespace

std::string MakeSoapPost(const SoapHttpRequest& request) {
    if (!FitsHeader(request.host) || !FitsHeader(request.target) || !FitsHeader(request.action) ||
        !FitsHeader(request.authorization) || request.action.find('"') != std::string::npos ||
        request.target.find(' ') != std::string::npos) {
        return {};
    }
    std::string head = "POST " + request.target + " HTTP/1.1\r\nHost: " + request.host;
    if (request.port != 80) {
        head += ':' + std::to_string(request.port);
    }
    head += "\r\nContent-Type: application/soap+xml; charset=utf-8; action=\"" + request.action +
            "\"\r\nContent-Length: " + std::to_string(request.body.size()) +
            "\r\nConnection: close\r\n";
    if (!request.authorization.empty()) {
        head += "Authorization: " + request.authorization + "\r\n";
    }
    return head + "\r\n" + request.body;
}

SoapHttp::SoapHttp(QObject* parent) : QObject(parent), m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &QTimer::timeout, this,
            [this] { Finish(HttpFailure::kTimedOut, "timed out"); });
}

SoapHttp::~SoapHttp() {
    Abort();
}

void SoapHttp::Start(const SoapHttpRequest& request) {
    DropSocket();
    ++m_exchange;
    m_request = MakeSoapPost(request);
    if (m_request.empty()) {
        Finish(HttpFailure::kMalformed, "the device service's address cannot be sent");
        return;
    }
    m_reader = std::make_unique<HttpReplyReader>(kMaxSoapReply);
    m_socket = std::make_unique<QTcpSocket>();
    // What the reader would refuse anyway is not buffered without bound.
    m_socket->setReadBufferSize(64 * 1024);
    connect(m_socket.get(), &QTcpSocket::connected, this, &SoapHttp::OnConnected);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SoapHttp::OnReadyRead);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &SoapHttp::OnDisconnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &SoapHttp::OnError);
    m_timer->start(request.timeout);
    m_socket->connectToHost(QHostAddress(QString::fromStdString(request.host)), request.port);
}

void SoapHttp::Abort() {
    ++m_exchange;
    m_timer->stop();
    DropSocket();
}

void SoapHttp::DropSocket() {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // The socket may be inside one of its own signals: it goes when the loop turns.
        m_socket.release()->deleteLater();
    }
}

void SoapHttp::OnConnected() {
    m_socket->write(m_request.data(), static_cast<qint64>(m_request.size()));
}

void SoapHttp::OnReadyRead() {
    const QByteArray bytes = m_socket->readAll();
    const auto state =
        m_reader->Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())));
    if (state == HttpReplyReader::State::kDone) {
        Finish(HttpFailure::kNone, {});
    } else if (state == HttpReplyReader::State::kTooLarge) {
        Finish(HttpFailure::kTooLarge, "reply too large");
    } else if (state == HttpReplyReader::State::kMalformed) {
        Finish(HttpFailure::kMalformed, "malformed HTTP reply");
    }
}

void SoapHttp::OnDisconnected() {
    if (!m_reader || m_reader->state() != HttpReplyReader::State::kMore) {
        return;
    }
    if (m_reader->Closed() == HttpReplyReader::State::kDone) {
        Finish(HttpFailure::kNone, {});
    } else {
        Finish(HttpFailure::kReset, "connection closed before the reply ended");
    }
}

void SoapHttp::OnError() {
    switch (m_socket->error()) {
        case QAbstractSocket::RemoteHostClosedError:
            OnDisconnected();
            return;
        case QAbstractSocket::ConnectionRefusedError:
            Finish(HttpFailure::kRefused, "connection refused");
            return;
        case QAbstractSocket::SocketTimeoutError:
            Finish(HttpFailure::kTimedOut, "timed out");
            return;
        default:
            Finish(HttpFailure::kReset, "connection reset");
            return;
    }
}

void SoapHttp::Finish(HttpFailure failure, std::string error) {
    m_timer->stop();
    SoapHttpResult result{failure, std::move(error), {}};
    if (failure == HttpFailure::kNone && m_reader) {
        result.reply = m_reader->reply();
    }
    DropSocket();
    m_reader.reset();
    QMetaObject::invokeMethod(
        this,
        [this, exchange = m_exchange, result = std::move(result)] {
            if (exchange == m_exchange) {
                emit finished(result);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace velmora::onvif
