#include "camsim/camsim_socket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "protocol/wire_constants.h"

namespace velmora::camsim {
namespace {

// Thousands of cameras answer one request within a few milliseconds.
constexpr int kBufferBytes = 32 * 1024 * 1024;
constexpr std::size_t kBatch = 64;

void AskForLargeSendBuffer(int fd) {
    const int size = kBufferBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

in_addr ToInAddr(const Ipv4Address& address) {
    in_addr in{};
    std::memcpy(&in.s_addr, address.data(), address.size());
    return in;
}

}  // namespace

std::optional<std::string> CamsimSocket::Open(std::span<const std::string> interfaceNames,
                                              AddressScope scope) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        return SystemError("cannot create the socket");
    }
    // The destination of each request is logged (IP_PKTINFO, which the drain
    // asks for); only the joined group is heard.
    DatagramDrain::PrepareSocket(fd.get(), kBufferBytes);
    AskForLargeSendBuffer(fd.get());
    const int on = 1;
    const int off = 0;
    setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    // Several simulators may share the port: each gets its own copy of every
    // multicast request, which is all they are sent.
    if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return SystemError("cannot share port " + std::to_string(kRequestPort));
    }

    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kRequestPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return SystemError("cannot bind 0.0.0.0:" + std::to_string(kRequestPort));
    }
    // One membership per interface: a request is heard on whichever it arrives.
    for (const std::string& name : interfaceNames) {
        ip_mreqn join{};
        join.imr_multiaddr = ToInAddr(kMulticastGroup);
        join.imr_ifindex = static_cast<int>(if_nametoindex(name.c_str()));
        if (join.imr_ifindex == 0) {
            return "no interface named '" + name + "'";
        }
        if (setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            return SystemError("cannot join 239.255.255.250 on " + name);
        }
    }
    m_fd = std::move(fd);
    m_scope = scope;
    return std::nullopt;
}

void CamsimSocket::ReceiveQueued(std::size_t limit, std::vector<ReceivedDatagram>& out) {
    m_drain.Drain(
        m_fd.get(),
        [&](std::span<const DrainedDatagram> datagrams) {
            for (const DrainedDatagram& drained : datagrams) {
                ReceivedDatagram& datagram = out.emplace_back();
                std::copy(drained.bytes.begin(), drained.bytes.end(), datagram.bytes.begin());
                datagram.length = drained.length;
                datagram.from = drained.source;
                datagram.to = drained.destination;
            }
            return true;
        },
        limit);
}

std::size_t CamsimSocket::Send(std::span<const OutgoingDatagram> datagrams) {
    std::array<sockaddr_in, kBatch> destinations;
    std::array<std::array<char, CMSG_SPACE(sizeof(in_pktinfo))>, kBatch> controls;
    std::array<iovec, kBatch> vectors;
    std::array<mmsghdr, kBatch> messages;
    std::size_t refused = 0;
    while (!datagrams.empty()) {
        // Nothing ever leaves this machine: only destinations in the scope are
        // sent to, loopback and, in a test network, its blocks.
        if (!m_scope.Allows(datagrams.front().destination)) {
            ++refused;
            datagrams = datagrams.subspan(1);
            continue;
        }
        std::size_t batch = 1;
        while (batch < std::min(datagrams.size(), kBatch) &&
               m_scope.Allows(datagrams[batch].destination)) {
            ++batch;
        }
        for (std::size_t i = 0; i < batch; ++i) {
            const OutgoingDatagram& d = datagrams[i];
            destinations[i] = {};
            destinations[i].sin_family = AF_INET;
            destinations[i].sin_port = htons(d.port);
            destinations[i].sin_addr = ToInAddr(d.destination);
            vectors[i] = {const_cast<std::uint8_t*>(d.bytes->data()), d.length};
            controls[i].fill(0);
            messages[i] = {};
            msghdr& header = messages[i].msg_hdr;
            header.msg_name = &destinations[i];
            header.msg_namelen = sizeof destinations[i];
            header.msg_iov = &vectors[i];
            header.msg_iovlen = 1;
            header.msg_control = controls[i].data();
            header.msg_controllen = controls[i].size();
            // ipi_spec_dst picks the source address of this one datagram.
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            info.ipi_spec_dst = ToInAddr(d.source);
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
        }
        const int sent = ::sendmmsg(m_fd.get(), messages.data(), static_cast<unsigned>(batch), 0);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            pollfd writable{m_fd.get(), POLLOUT, 0};
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&writable, 1, 100) > 0) {
                continue;
            }
            // The first one was refused: count it and go on with the rest.
            ++refused;
            datagrams = datagrams.subspan(1);
            continue;
        }
        datagrams = datagrams.subspan(static_cast<std::size_t>(sent));
    }
    return refused;
}

}  // namespace velmora::camsim
