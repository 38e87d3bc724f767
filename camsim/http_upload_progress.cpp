#include <netinet/in.h>
#include <sys/socket.h>

#include "camsim/http_upload_server.h"
#include "camsim/http_upload_session.h"
#include "camsim/json_line.h"
#include "protocol/address_text.h"

// The write progress the cameras report after an upload, each datagram from
// the camera's own address (or a stranger's, when told to).
namespace velmora::camsim {
namespace {

std::uint32_t AddressKey(const Ipv4Address& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

}  // namespace

int HttpUploadServer::SocketFrom(const Ipv4Address& address) {
    const std::uint32_t key = AddressKey(address);
    for (const auto& [source, fd] : m_senders) {
        if (source == key) {
            return fd.get();
        }
    }
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in local = SocketAddress(address, 0);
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
    const sockaddr_in address = SocketAddress(to, m_options.progressPort);
    const int fd = SocketFrom(from);
    if (fd >= 0) {
        ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
    }
}

}  // namespace velmora::camsim
