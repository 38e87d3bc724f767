#include "net/discovery_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "net/socket_address.h"

namespace velmora {
namespace {

std::string Port(std::uint16_t port) {
    return "port " + std::to_string(port);
}

// One membership per card: an announcement is heard on whichever it comes.
std::string JoinAll(int fd, const Ipv4Address& group, std::span<const LocalCard> cards) {
    std::string note;
    for (const LocalCard& card : cards) {
        ip_mreqn join{};
        std::memcpy(&join.imr_multiaddr.s_addr, group.data(), group.size());
        join.imr_ifindex = static_cast<int>(card.index);
        if (card.index == 0 && !card.subnets.empty()) {
            const Ipv4Address& address = card.subnets.front().address;
            std::memcpy(&join.imr_address.s_addr, address.data(), address.size());
        }
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            note += (note.empty() ? "" : "; ") + std::string("announcements not heard on ") +
                    card.name + ": " + std::strerror(errno);
        }
    }
    return note;
}

}  // namespace

std::string DiscoveryListener::Open(const Ipv4Address& group, std::uint16_t port,
                                    std::span<const LocalCard> cards) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        return std::string("announcements not heard: ") + std::strerror(errno) + "; probing alone";
    }
    DatagramDrain::PrepareSocket(fd.get());
    const int on = 1;
    const int off = 0;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Only the groups joined here, not every group another socket joined.
    setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    const sockaddr_in any = SocketAddress(Ipv4Address{}, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        if (errno == EADDRINUSE) {
            return Port(port) + " is held by another program without address reuse; probing alone";
        }
        return "cannot listen on " + Port(port) + ": " + std::strerror(errno) + "; probing alone";
    }
    std::string note = JoinAll(fd.get(), group, cards);
    m_fd = std::move(fd);
    return note;
}

}  // namespace velmora
