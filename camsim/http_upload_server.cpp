#include "camsim/http_upload_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "camsim/json_line.h"
#include "camsim/upload_form.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kReadBuffer = 256 * 1024;
// Read per session and wake-up, so that one fast upload cannot starve the rest.
constexpr std::size_t kReadRound = 4 * 1024 * 1024;
constexpr std::size_t kSlowReadPiece = 4096;
// The receive buffer of the cameras that report 100 before they have the body:
// small, so that the uploader's kernel cannot run far ahead of what the camera
// has read, and megabytes stay unacknowledged when the false 100 goes out.
constexpr int kSmallReceiveBuffer = 16 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kResponse =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
    "close\r\n\r\nOK";

sockaddr_in MakeAddress(const Ipv4Address& address, std::uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr.s_addr, address.data(), address.size());
    return in;
}

std::uint32_t AddressKey(const Ipv4Address& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

void SendAllBlocking(int fd, std::string_view text) {
    // Short texts on a fresh connection: the socket buffer takes them at once.
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

struct HttpUploadServer::Session {
    UniqueFd fd;
    std::size_t camera = 0;
    Ipv4Address peer{};
    Clock::time_point accepted;
    std::string head;
    std::optional<UploadBodyReader> body;
    std::uint64_t contentLength = 0;
    Clock::time_point readAllowedAt{};
    bool falseHundredSent = false;
};

struct HttpUploadServer::UploadReport {
    std::size_t camera = 0;
    Ipv4Address to{};
    int percent = 0;
    Clock::time_point due;
};

HttpUploadServer::HttpUploadServer(std::vector<UploadCamera> cameras, UploadServerOptions options,
                                   EventLog* log, Clock::time_point start)
    : m_cameras(std::move(cameras)), m_options(std::move(options)), m_log(log), m_start(start) {
    // The stranger must be no camera at all, or its reports would be accepted.
    auto isCamera = [this](const Ipv4Address& address) {
        return std::any_of(m_cameras.begin(), m_cameras.end(),
                           [&address](const UploadCamera& c) { return c.address == address; });
    };
    while (isCamera(m_options.strangerAddress) && m_options.strangerAddress[3] < 254) {
        ++m_options.strangerAddress[3];
    }
    if (m_cameras.size() > m_options.cameraLimit) {
        m_cameras.resize(m_options.cameraLimit);
    }
}

HttpUploadServer::~HttpUploadServer() {
    Stop();
}

std::optional<std::string> HttpUploadServer::Start() {
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        const UploadCamera& camera = m_cameras[i];
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const int on = 1;
        setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (m_options.HasFault(UploadFault::kEarly100, i) ||
            m_options.HasFault(UploadFault::kFalse100, i)) {
            // Before listen: accepted connections take it, and the window they
            // announce stays small from the handshake on.
            setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &kSmallReceiveBuffer,
                       sizeof kSmallReceiveBuffer);
        }
        const sockaddr_in address = MakeAddress(camera.address, camera.httpPort);
        if (!fd.valid() ||
            ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd.get(), 64) != 0) {
            const int error = errno;
            // A test network keeps the cameras' addresses local by a route to lo.
            const std::string hint =
                error == EADDRNOTAVAIL
                    ? " (the cameras' addresses must be local here: ip route add local RANGE "
                      "dev lo)"
                    : "";
            return "camera " + FormatDottedAddress(camera.address) +
                   " cannot listen on HTTP port " + std::to_string(camera.httpPort) + ": " +
                   std::strerror(error) + hint;
        }
        m_listeners.push_back(std::move(fd));
    }
    m_wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wake.valid()) {
        return std::string("cannot make the upload server's wake-up: ") + std::strerror(errno);
    }
    m_buffer.resize(kReadBuffer);
    m_thread = std::thread([this] { Run(); });
    return std::nullopt;
}

void HttpUploadServer::Stop() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }
}

std::int64_t HttpUploadServer::ElapsedMs(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
}

void HttpUploadServer::Run() {
    std::vector<pollfd> waits;
    while (true) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> next;
        auto consider = [&next](Clock::time_point due) {
            next = next ? std::min(*next, due) : due;
        };
        waits.clear();
        waits.push_back({m_wake.get(), POLLIN, 0});
        for (const UniqueFd& listener : m_listeners) {
            waits.push_back({listener.get(), POLLIN, 0});
        }
        for (const auto& session : m_sessions) {
            const bool throttled = session->readAllowedAt > now;
            waits.push_back({session->fd.get(), static_cast<short>(throttled ? 0 : POLLIN), 0});
            if (throttled) {
                consider(session->readAllowedAt);
            }
        }
        for (const UploadReport& report : m_reports) {
            consider(report.due);
        }
        int timeout = -1;
        if (next) {
            timeout = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(*next - now).count()));
        }
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        if (waits[0].revents != 0) {
            return;
        }
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            if (waits[1 + i].revents != 0) {
                Accept(i);
            }
        }
        // Sessions accepted in this round are polled from the next one.
        const std::size_t polled = waits.size() - 1 - m_listeners.size();
        std::vector<bool> keep(m_sessions.size(), true);
        for (std::size_t i = 0; i < polled; ++i) {
            const pollfd& wait = waits[1 + m_listeners.size() + i];
            Session& session = *m_sessions[i];
            if (wait.revents != 0 || (session.readAllowedAt != Clock::time_point{} &&
                                      session.readAllowedAt <= Clock::now())) {
                keep[i] = Read(session, Clock::now());
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_sessions.size(); ++i) {
            if (keep[i]) {
                m_sessions[kept++] = std::move(m_sessions[i]);
            }
        }
        m_sessions.resize(kept);
        SendDueReports(Clock::now());
    }
}

void HttpUploadServer::Accept(std::size_t camera) {
    while (true) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        UniqueFd fd(::accept4(m_listeners[camera].get(), reinterpret_cast<sockaddr*>(&peer),
                              &length, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.valid()) {
            return;
        }
        auto session = std::make_unique<Session>();
        session->fd = std::move(fd);
        session->camera = camera;
        std::memcpy(session->peer.data(), &peer.sin_addr.s_addr, 4);
        session->accepted = Clock::now();
        m_sessions.push_back(std::move(session));
        // Every connection open at this moment, this one included: a test reads
        // the largest to prove an uploader's cap on parallel uploads.
        JsonLine json;
        json["event"] = "accept";
        json["t_ms"] = ElapsedMs(m_sessions.back()->accepted);
        json["mac"] = FormatMacText(m_cameras[camera].mac);
        json["open_uploads"] = static_cast<std::int64_t>(m_sessions.size());
        m_log->Write(LineText(json));
    }
}

bool HttpUploadServer::Read(Session& session, Clock::time_point now) {
    const bool falseHundred = m_options.HasFault(UploadFault::kFalse100, session.camera);
    const bool slow = m_options.HasFault(UploadFault::kSlowRead, session.camera) ||
                      m_options.HasFault(UploadFault::kEarly100, session.camera) || falseHundred;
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
        if (!session.body) {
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
                continue;
            }
            const std::size_t headLength = end + 4;
            bytes = bytes.subspan(headLength - before);
            session.head.resize(headLength);
            if (!OnHead(session)) {
                return false;
            }
        }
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
    }
    return true;
}

bool HttpUploadServer::OnHead(Session& session) {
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

int HttpUploadServer::SocketFrom(const Ipv4Address& address) {
    const std::uint32_t key = AddressKey(address);
    for (const auto& [source, fd] : m_senders) {
        if (source == key) {
            return fd.get();
        }
    }
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in local = MakeAddress(address, 0);
    if (!fd.valid() ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return -1;
    }
    m_senders.emplace_back(key, std::move(fd));
    return m_senders.back().second.get();
}

void HttpUploadServer::SendDueReports(Clock::time_point now) {
    for (std::size_t i = 0; i < m_reports.size();) {
        UploadReport& report = m_reports[i];
        if (report.due > now) {
            ++i;
            continue;
        }
        SendProgress(report.camera, report.to, report.percent, false, now);
        const bool last =
            report.percent == 100 ||
            (report.percent == 90 && m_options.HasFault(UploadFault::kNoFinish, report.camera));
        if (last) {
            m_reports.erase(m_reports.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const bool early = m_options.HasFault(UploadFault::kEarly100, report.camera);
        report.percent = early ? (report.percent == 10 ? 60 : 100) : report.percent + 10;
        report.due = now + m_options.writeStep;
        ++i;
    }
}

void HttpUploadServer::SendProgress(std::size_t cameraIndex, const Ipv4Address& to, int percent,
                                    bool early, Clock::time_point now, std::int64_t bodyRead) {
    const UploadCamera& camera = m_cameras[cameraIndex];
    const bool stranger = m_options.HasFault(UploadFault::kStranger, cameraIndex);
    const Ipv4Address from = stranger ? m_options.strangerAddress : camera.address;
    // An early 100 claims what the camera does not have: a reboot after it
    // would not be after a finished write.
    if (percent == 100 && !early) {
        const std::lock_guard lock(m_finishedMutex);
        m_finished.insert(MacKey(camera.mac));
    }
    // Logged before it is sent, so that the log shows it before any reboot it causes.
    JsonLine json;
    json["event"] = "write_progress";
    json["t_ms"] = ElapsedMs(now);
    json["mac"] = FormatMacText(camera.mac);
    json["ip"] = FormatDottedAddress(camera.address);
    json["from"] = FormatDottedAddress(from);
    json["to"] = FormatDottedAddress(to);
    json["percent"] = percent;
    json["early"] = early;
    if (bodyRead >= 0) {
        json["body_read"] = bodyRead;
    }
    m_log->Write(LineText(json));
    const std::uint8_t datagram[4] = {static_cast<std::uint8_t>(percent), 0, 0, 0};
    const sockaddr_in address = MakeAddress(to, m_options.progressPort);
    const int fd = SocketFrom(from);
    if (fd >= 0) {
        ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
    }
}

bool HttpUploadServer::OnRebootRequest(const MacAddress& mac, const Ipv4Address& address) {
    bool afterFinish = false;
    {
        const std::lock_guard lock(m_finishedMutex);
        afterFinish = m_finished.erase(MacKey(mac)) > 0;
    }
    JsonLine json;
    json["event"] = "reboot";
    json["t_ms"] = ElapsedMs(Clock::now());
    json["mac"] = FormatMacText(mac);
    json["ip"] = FormatDottedAddress(address);
    json["after_finish"] = afterFinish;
    m_log->Write(LineText(json));
    return afterFinish;
}

}  // namespace velmora::camsim
