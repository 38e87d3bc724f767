#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "camsim/http_upload_server.h"
#include "camsim/http_upload_session.h"
#include "camsim/json_line.h"
#include "camsim/upload_form.h"
#include "protocol/address_text.h"

// How a session reads its request: the head, then the body in pieces, with
// the faults a camera can be told to show on the way.
namespace velmora::camsim {
namespace {

constexpr std::size_t kMaxHead = 16 * 1024;
// Read per session and wake-up, so that one fast upload cannot starve the rest.
constexpr std::size_t kReadRound = 4 * 1024 * 1024;
constexpr std::size_t kSlowReadPiece = 4096;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kResponse =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
    "close\r\n\r\nOK";

void SendAllBlocking(int fd, std::string_view text) {
    // Short texts on a fresh connection: the socket buffer takes them at once.
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

bool HttpUploadServer::Read(Session& session, Clock::time_point now) {
    const bool falseHundred = m_options.HasFault(UploadFault::kFalse100, session.camera);
    const bool slow = m_options.HasFault(UploadFault::kSlowRead, session.camera) ||
                      m_options.HasFault(UploadFault::kEarly100, session.camera) || falseHundred;
    if (session.onvif && session.onvif->reply) {
        return SendOnvifReply(session, now);
    }
    std::size_t round = 0;
    while (round < kReadRound) {
        std::size_t want = m_buffer.size();
        if (session.body) {
            want =
                static_cast<std::size_t>(std::min<std::uint64_t>(want, session.body->remaining()));
        }
        if (slow) {
            if (session.readAllowedAt > now) {
                return true;
            }
            want = std::min(want, kSlowReadPiece);
        }
        const ssize_t n = ::recv(session.fd.get(), m_buffer.data(), want, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Closed before the whole request arrived.
            if (session.body) {
                OnBodyDone(session, Clock::now());
            }
            return false;
        }
        round += static_cast<std::size_t>(n);
        if (slow) {
            session.readAllowedAt =
                now + std::chrono::microseconds(
                          static_cast<std::int64_t>(n) * 1'000'000 /
                          static_cast<std::int64_t>(m_options.slowReadBytesPerSecond));
        }
        std::span<const std::uint8_t> bytes(m_buffer.data(), static_cast<std::size_t>(n));
        if (!session.body && !session.onvif) {
            if (!TakeHead(session, bytes, now)) {
                return false;
            }
            if (!session.body && !session.onvif) {
                continue;
            }
        }
        if (session.onvif) {
            return FeedOnvif(session, bytes, now);
        }
        if (!FeedBody(session, bytes)) {
            return false;
        }
    }
    return true;
}

bool HttpUploadServer::TakeHead(Session& session, std::span<const std::uint8_t>& bytes,
                                Clock::time_point now) {
    const std::size_t before = session.head.size();
    session.head.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t end = session.head.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (session.head.size() > kMaxHead) {
            JsonLine json;
            json["event"] = "upload";
            json["t_ms"] = ElapsedMs(now);
            json["mac"] = FormatMacText(m_cameras[session.camera].mac);
            json["ok"] = false;
            json["error"] = "no end of the head within 16 KiB";
            m_log->Write(LineText(json));
            return false;
        }
        return true;
    }
    const std::size_t headLength = end + 4;
    bytes = bytes.subspan(headLength - before);
    session.head.resize(headLength);
    return OnHead(session);
}

bool HttpUploadServer::FeedBody(Session& session, std::span<const std::uint8_t> bytes) {
    const bool falseHundred = m_options.HasFault(UploadFault::kFalse100, session.camera);
    const std::uint64_t halfway = session.contentLength / 2;
    const std::uint64_t readBefore = session.contentLength - session.body->remaining();
    session.body->Feed(bytes);
    const std::uint64_t readNow = session.contentLength - session.body->remaining();
    if (m_options.HasFault(UploadFault::kDrop, session.camera) && readBefore <= halfway &&
        readNow > halfway) {
        OnBodyDone(session, Clock::now());
        // The connection is reset, as a close with the rest unread does;
        // said outright, so that it never depends on how much was queued.
        const linger reset{1, 0};
        setsockopt(session.fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return false;
    }
    if (falseHundred && !session.falseHundredSent &&
        static_cast<double>(readNow) >=
            m_options.falseHundredAt * static_cast<double>(session.contentLength)) {
        session.falseHundredSent = true;
        SendProgress(session.camera, session.peer, 100, true, Clock::now(),
                     static_cast<std::int64_t>(readNow));
    }
    if (session.body->remaining() == 0) {
        OnBodyDone(session, Clock::now());
        SendAllBlocking(session.fd.get(), kResponse);
        return false;
    }
    return true;
}

bool HttpUploadServer::OnHead(Session& session) {
    if (m_onvif && IsOnvifHead(session.head) && m_onvif->Serves(m_cameras[session.camera].index)) {
        return OnOnvifHead(session);
    }
    UploadHead head;
    if (const auto error = ParseUploadHead(session.head, head)) {
        JsonLine json;
        json["event"] = "upload";
        json["t_ms"] = ElapsedMs(Clock::now());
        json["mac"] = FormatMacText(m_cameras[session.camera].mac);
        json["ip"] = FormatDottedAddress(m_cameras[session.camera].address);
        json["ok"] = false;
        json["form"] = "invalid";
        json["error"] = ByteText(*error);
        m_log->Write(LineText(json));
        SendAllBlocking(session.fd.get(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        return false;
    }
    if (head.expectContinue) {
        SendAllBlocking(session.fd.get(), kContinue);
    }
    session.contentLength = head.contentLength;
    session.body.emplace(std::move(head), m_options.hash);
    if (m_options.HasFault(UploadFault::kEarly100, session.camera)) {
        SendProgress(session.camera, session.peer, 100, true, Clock::now());
    }
    return true;
}

void HttpUploadServer::OnBodyDone(Session& session, Clock::time_point now) {
    const UploadCamera& camera = m_cameras[session.camera];
    const std::uint64_t received = session.contentLength - session.body->remaining();
    UploadCheck check = session.body->Finish();
    if (received < session.contentLength) {
        check.ok = false;
        check.error = "connection ended after " + std::to_string(received) + " of " +
                      std::to_string(session.contentLength) + " bytes";
    }
    {
        const std::lock_guard lock(m_finishedMutex);
        m_finished.erase(MacKey(camera.mac));
    }
    JsonLine json;
    json["event"] = "upload";
    json["t_ms"] = ElapsedMs(now);
    json["mac"] = FormatMacText(camera.mac);
    json["ip"] = FormatDottedAddress(camera.address);
    json["port"] = camera.httpPort;
    json["from"] = FormatDottedAddress(session.peer);
    json["ok"] = check.ok;
    json["form"] = ByteText(check.form);
    json["error"] = ByteText(check.error);
    json["filename"] = ByteText(check.fileName);
    json["content_length"] = static_cast<std::int64_t>(session.contentLength);
    json["received"] = static_cast<std::int64_t>(received);
    json["size"] = static_cast<std::int64_t>(check.fileSize);
    json["sha256"] = check.sha256;
    json["recv_ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - session.accepted).count();
    m_log->Write(LineText(json));
    if (check.ok) {
        const bool early = m_options.HasFault(UploadFault::kEarly100, session.camera);
        m_reports.push_back(
            {session.camera, session.peer, early ? 10 : 0, now + m_options.writeStep});
    }
}
}  // namespace velmora::camsim
