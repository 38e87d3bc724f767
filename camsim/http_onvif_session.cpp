#include <sys/socket.h>

#include "camsim/http_upload_server.h"
#include "camsim/http_upload_session.h"
#include "camsim/onvif_exchange.h"
#include "camsim/onvif_service.h"

// The device-service side of a camera's HTTP port: one SOAP call per
// connection, answered after the reply delay, then closed.
namespace velmora::camsim {
namespace {

void SendText(int fd, std::string_view text) {
    // A reply of a few KiB on a fresh connection: the socket buffer takes it at once.
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

bool HttpUploadServer::OnOnvifHead(Session& session) {
    int refusal = 0;
    auto exchange = ReadOnvifHead(session.head, refusal);
    if (!exchange) {
        SendText(session.fd.get(), ResponseText({refusal, {}, {}}));
        return false;
    }
    session.onvif = std::move(exchange);
    return true;
}

bool HttpUploadServer::FeedOnvif(Session& session, std::span<const std::uint8_t> bytes,
                                 Clock::time_point now) {
    OnvifExchange& exchange = *session.onvif;
    const std::size_t wanted = exchange.contentLength - exchange.body.size();
    exchange.body.append(reinterpret_cast<const char*>(bytes.data()),
                         std::min(bytes.size(), wanted));
    if (exchange.body.size() < exchange.contentLength) {
        return true;
    }
    const OnvifRequest request{exchange.method, exchange.path, exchange.authorization,
                               exchange.body, session.peer};
    exchange.reply = ResponseText(m_onvif->Handle(m_cameras[session.camera].index, request));
    // The reply waits without holding up the other sessions: the poll skips
    // this one until its moment.
    session.readAllowedAt = now + m_onvif->replyDelay();
    return SendOnvifReply(session, now);
}

bool HttpUploadServer::SendOnvifReply(Session& session, Clock::time_point now) {
    if (session.readAllowedAt > now) {
        return true;
    }
    SendText(session.fd.get(), *session.onvif->reply);
    return false;
}

}  // namespace velmora::camsim
