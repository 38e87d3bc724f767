#include "camsim/onvif_discovery.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protocol/address_text.h"
#include "protocol/wire_constants.h"

namespace velmora::camsim {
namespace {

in_addr ToInAddr(const Ipv4Address& address) {
    in_addr in{};
    std::memcpy(&in.s_addr, address.data(), address.size());
    return in;
}

}  // namespace

OnvifDiscovery::OnvifDiscovery(std::vector<OnvifIdentity> cameras, std::vector<bool> garbage,
                               const OnvifOptions& options, EventLog* log, Clock::time_point start,
                               AddressScope scope)
    : m_cameras(std::move(cameras)),
      m_garbage(std::move(garbage)),
      m_port(options.discoveryPort),
      m_delay(options.probeDelay),
      m_bye(options.bye),
      m_log(log),
      m_start(start),
      m_scope(scope),
      m_random(std::random_device{}()) {
    m_sequence.instanceId =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
}

OnvifDiscovery::~OnvifDiscovery() {
    Stop();
}

std::optional<std::string> OnvifDiscovery::Start(std::span<const std::string> interfaceNames) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        return std::string("cannot create the discovery socket: ") + std::strerror(errno);
    }
    const int on = 1;
    const int off = 0;
    setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Other simulators and the program's own listener share the port.
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(m_port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return "cannot bind 0.0.0.0:" + std::to_string(m_port) +
               " for WS-Discovery: " + std::strerror(errno);
    }
    for (const std::string& name : interfaceNames) {
        ip_mreqn join{};
        join.imr_multiaddr = ToInAddr(kMulticastGroup);
        join.imr_ifindex = static_cast<int>(if_nametoindex(name.c_str()));
        if (join.imr_ifindex == 0 ||
            setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            return "cannot join 239.255.255.250 on " + name +
                   " for WS-Discovery: " + std::strerror(errno);
        }
    }
    m_fd = std::move(fd);
    m_wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wake.valid()) {
        return std::string("cannot make the discovery's wake-up: ") + std::strerror(errno);
    }
    Announce(true);
    m_thread = std::thread([this] { Run(); });
    return std::nullopt;
}

void OnvifDiscovery::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
    m_thread.join();
    if (m_bye) {
        Announce(false);
    }
}

void OnvifDiscovery::Announce(bool hello) {
    for (const OnvifIdentity& camera : m_cameras) {
        ++m_sequence.messageNumber;
        SendFrom(camera.address, kMulticastGroup, m_port,
                 hello ? Hello(camera, m_sequence) : Bye(camera, m_sequence));
    }
}

bool OnvifDiscovery::SendFrom(const Ipv4Address& source, const Ipv4Address& to, std::uint16_t port,
                              std::string_view bytes) {
    // Nothing leaves this machine: the group, loopback and a test network's blocks only.
    if (to != kMulticastGroup && !m_scope.Allows(to)) {
        return false;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr = ToInAddr(to);
    iovec vector{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr header{};
    header.msg_name = &destination;
    header.msg_namelen = sizeof destination;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // ipi_spec_dst: each camera sends from its own address.
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = ToInAddr(source);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(m_fd.get(), &header, 0) >= 0;
}

}  // namespace velmora::camsim
