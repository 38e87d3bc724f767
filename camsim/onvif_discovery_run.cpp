#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "camsim/json_line.h"
#include "camsim/onvif_discovery.h"
#include "camsim/soap_scan.h"
#include "protocol/address_text.h"
#include "protocol/wire_constants.h"

// How the discovery thread hears probes and answers them when due.
namespace velmora::camsim {
namespace {

constexpr std::size_t kLargestDatagram = 65536;
constexpr std::size_t kHeardBound = 1024;

bool Later(const auto& a, const auto& b) {
    return a.due > b.due;
}

}  // namespace

void OnvifDiscovery::Run() {
    std::vector<char> buffer(kLargestDatagram);
    std::array<pollfd, 2> waits = {{{m_fd.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
    while (true) {
        int timeout = -1;
        if (!m_answers.empty()) {
            const auto left = m_answers.front().due - Clock::now();
            timeout = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        while (waits[0].revents != 0) {
            sockaddr_in from{};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            iovec vector{buffer.data(), buffer.size()};
            msghdr header{};
            header.msg_name = &from;
            header.msg_namelen = sizeof from;
            header.msg_iov = &vector;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd.get(), &header, MSG_TRUNC);
            if (n < 0) {
                break;
            }
            bool multicast = false;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    multicast = IN_MULTICAST(ntohl(info.ipi_addr.s_addr));
                }
            }
            Ipv4Address source{};
            std::memcpy(source.data(), &from.sin_addr.s_addr, 4);
            const auto length = std::min(static_cast<std::size_t>(n), buffer.size());
            OnDatagram(std::string_view(buffer.data(), length), source, ntohs(from.sin_port),
                       multicast, Clock::now());
        }
        SendDue(Clock::now());
    }
}

void OnvifDiscovery::OnDatagram(std::string_view bytes, const Ipv4Address& from, std::uint16_t port,
                                bool multicast, Clock::time_point now) {
    SoapScan scan;
    if (const auto error = ScanSoap(bytes, scan)) {
        LogLine("dropped", from, *error);
        return;
    }
    if (scan.action != "Probe") {
        return;  // Hello, Bye and matches of the others on the port
    }
    if (!m_scope.Allows(from)) {
        LogLine("foreign", from, "");
        return;
    }
    if (!TypesMatch(scan.types) || !FirstTime(scan.messageId)) {
        return;
    }
    LogLine("probe", from, scan.messageId);
    // A multicast probe is answered after the application delay, so that the
    // cameras of a site do not all answer at once.
    std::uniform_int_distribution<std::int64_t> delay(0, multicast ? m_delay.count() : 0);
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        m_answers.push_back(
            {now + std::chrono::milliseconds(delay(m_random)), i, from, port, scan.messageId});
        std::push_heap(m_answers.begin(), m_answers.end(), Later<Answer, Answer>);
    }
}

void OnvifDiscovery::SendDue(Clock::time_point now) {
    while (!m_answers.empty() && m_answers.front().due <= now) {
        std::pop_heap(m_answers.begin(), m_answers.end(), Later<Answer, Answer>);
        const Answer answer = std::move(m_answers.back());
        m_answers.pop_back();
        const OnvifIdentity& camera = m_cameras[answer.camera];
        ++m_sequence.messageNumber;
        if (m_garbage[answer.camera]) {
            for (const std::string& junk : GarbageDatagrams(camera, answer.relatesTo, m_sequence)) {
                SendFrom(camera.address, answer.to, answer.port, junk);
            }
        }
        SendFrom(camera.address, answer.to, answer.port,
                 ProbeMatches(camera, answer.relatesTo, m_sequence));
    }
}

bool OnvifDiscovery::FirstTime(const std::string& messageId) {
    if (messageId.empty()) {
        return true;
    }
    if (!m_heard.insert(messageId).second) {
        return false;
    }
    m_heardOrder.push_back(messageId);
    if (m_heardOrder.size() > kHeardBound) {
        m_heard.erase(m_heardOrder.front());
        m_heardOrder.pop_front();
    }
    return true;
}

void OnvifDiscovery::LogLine(std::string_view what, const Ipv4Address& from,
                             std::string_view detail) {
    JsonLine json;
    json["event"] = "onvif_discovery";
    json["t_ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
    json["what"] = what;
    json["from"] = FormatDottedAddress(from);
    json["detail"] = ByteText(detail);
    m_log->Write(LineText(json));
}

}  // namespace velmora::camsim
