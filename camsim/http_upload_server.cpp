#include "camsim/http_upload_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "camsim/http_upload_session.h"
#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

constexpr std::size_t kReadBuffer = 256 * 1024;
// The receive buffer of the cameras that report 100 before they have the body:
// small, so that the uploader's kernel cannot run far ahead of what the camera
// has read, and megabytes stay unacknowledged when the false 100 goes out.
constexpr int kSmallReceiveBuffer = 16 * 1024;

}  // namespace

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
    // Beyond the upload limit only the ONVIF cameras listen, for their device service.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        if (i < m_options.cameraLimit || m_cameras[i].onvif) {
            m_cameras[kept++] = m_cameras[i];
        }
    }
    m_cameras.resize(kept);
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
        const sockaddr_in address = SocketAddress(camera.address, camera.httpPort);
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
        const int timeout = PrepareWaits(Clock::now(), waits);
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
        ServeSessions(waits);
        SendDueReports(Clock::now());
    }
}

int HttpUploadServer::PrepareWaits(Clock::time_point now, std::vector<pollfd>& waits) const {
    std::optional<Clock::time_point> next;
    auto consider = [&next](Clock::time_point due) { next = next ? std::min(*next, due) : due; };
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
    if (!next) {
        return -1;
    }
    return static_cast<int>(std::max<std::int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(*next - now).count()));
}

void HttpUploadServer::ServeSessions(const std::vector<pollfd>& waits) {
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
