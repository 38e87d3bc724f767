#include "net/probe_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "net/socket_address.h"
#include "protocol/wire_constants.h"

namespace velmora {
namespace {

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

std::string ProbeSocket::Open() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        return SystemError("cannot create the discovery socket");
    }
    // Thousands of replies come within a second or two, while the reading
    // thread may be busy describing.
    DatagramDrain::PrepareSocket(fd.get());
    const int ttl = kMulticastTtl;
    if (setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        return SystemError("cannot set the discovery socket's multicast TTL");
    }
    const sockaddr_in any = SocketAddress(Ipv4Address{}, 0);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return SystemError("cannot bind the discovery socket");
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return SystemError("cannot read the discovery socket's port");
    }
    m_port = ntohs(bound.sin_port);
    m_fd = std::move(fd);
    m_interfaceSet.reset();
    return {};
}

bool ProbeSocket::SendToGroup(std::span<const std::uint8_t> bytes, CardIndex card,
                              const Ipv4Address& from, const Ipv4Address& group,
                              std::uint16_t port) {
    if (!m_fd.valid()) {
        return false;
    }
    if (!m_interfaceSet || m_interfaceSet->first != card || m_interfaceSet->second != from) {
        // The card's index where it is known: two cards may share an address.
        ip_mreqn interface {};
        std::memcpy(&interface.imr_address.s_addr, from.data(), from.size());
        interface.imr_ifindex = static_cast<int>(card);
        if (setsockopt(m_fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) !=
            0) {
            m_interfaceSet.reset();
            return false;
        }
        m_interfaceSet.emplace(card, from);
    }
    return Send(bytes, group, port);
}

bool ProbeSocket::SendTo(std::span<const std::uint8_t> bytes, const Ipv4Address& to,
                         std::uint16_t port) {
    return m_fd.valid() && Send(bytes, to, port);
}

bool ProbeSocket::Send(std::span<const std::uint8_t> bytes, const Ipv4Address& to,
                       std::uint16_t port) {
    const sockaddr_in destination = SocketAddress(to, port);
    const ssize_t sent =
        ::sendto(m_fd.get(), bytes.data(), bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace velmora
