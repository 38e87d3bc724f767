#include "net/datagram_drain.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <optional>

namespace velmora {
namespace {

// The card and destination of IP_PKTINFO and the drop count of SO_RXQ_OVFL.
constexpr std::size_t kControlRoom =
    CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(std::uint32_t));
using Control = std::array<std::uint8_t, kControlRoom>;

struct Slots {
    std::array<iovec, DatagramDrain::kBatch> vectors;
    std::array<mmsghdr, DatagramDrain::kBatch> messages;
    std::array<sockaddr_in, DatagramDrain::kBatch> senders;
    std::array<Control, DatagramDrain::kBatch> controls;
};

Ipv4Address ToAddress(const in_addr& in) {
    Ipv4Address address{};
    std::memcpy(address.data(), &in.s_addr, address.size());
    return address;
}

// Fills the datagram's card and destination from its control messages;
// returns the drop count when the kernel gave one.
std::optional<std::uint32_t> ReadControl(msghdr& header, DrainedDatagram& datagram) {
    std::optional<std::uint32_t> dropped;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram.card = static_cast<CardIndex>(info.ipi_ifindex);
            datagram.destination = ToAddress(info.ipi_addr);
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            std::uint32_t count = 0;
            std::memcpy(&count, CMSG_DATA(c), sizeof count);
            dropped = count;
        }
    }
    return dropped;
}

}  // namespace

DatagramDrain::DatagramDrain(std::size_t room)
    : m_room(room), m_buffers(room * kBatch), m_datagrams(kBatch) {}

void DatagramDrain::PrepareSocket(int fd, int receiveBufferBytes) {
    // The forced form passes the system cap when we are allowed to; otherwise
    // the plain request gets as much as the cap allows.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes,
                   sizeof receiveBufferBytes) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
}

std::size_t DatagramDrain::ReadBatch(int fd, std::size_t count) {
    Slots slots;
    for (std::size_t i = 0; i < count; ++i) {
        slots.vectors[i] = {m_buffers.data() + i * m_room, m_room};
        slots.messages[i] = {};
        slots.senders[i] = {};
        msghdr& header = slots.messages[i].msg_hdr;
        header.msg_name = &slots.senders[i];
        header.msg_namelen = sizeof slots.senders[i];
        header.msg_iov = &slots.vectors[i];
        header.msg_iovlen = 1;
        header.msg_control = slots.controls[i].data();
        header.msg_controllen = slots.controls[i].size();
    }
    // MSG_TRUNC: a datagram longer than the room reports its whole length.
    const int read = ::recvmmsg(fd, slots.messages.data(), static_cast<unsigned>(count),
                                MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (read <= 0) {
        return 0;
    }
    const auto received = static_cast<std::size_t>(read);
    for (std::size_t i = 0; i < received; ++i) {
        const mmsghdr& message = slots.messages[i];
        DrainedDatagram& datagram = m_datagrams[i];
        datagram = {};
        datagram.length = message.msg_len;
        datagram.bytes = {m_buffers.data() + i * m_room,
                          std::min<std::size_t>(message.msg_len, m_room)};
        if (slots.senders[i].sin_family == AF_INET) {
            datagram.source = ToAddress(slots.senders[i].sin_addr);
        }
        if (const auto dropped = ReadControl(slots.messages[i].msg_hdr, datagram)) {
            m_dropped.store(*dropped, std::memory_order_relaxed);
        }
    }
    return received;
}

}  // namespace velmora
