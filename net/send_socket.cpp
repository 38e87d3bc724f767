// The send half of the transport: one datagram per address of every chosen card.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "net/socket_address.h"
#include "net/transport.h"
#include "protocol/transport_messages.h"

namespace velmora {
namespace {}  // namespace

TransportError SendSocket::OpenSendSocket() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return std::string(kSendSocketCreateFailed);
    }
    const int ttl = kMulticastTtl;
    if (setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        return std::string(kSendSocketTtlFailed);
    }
    m_fd = std::move(fd);
    return std::nullopt;
}

void SendSocket::SendFrom(const SearchPacket& packet, CardIndex card,
                          const Ipv4Address& address) const {
    // Thousands of acknowledgements in a row go out of one card: the socket
    // is told only when the card or address changes.
    if (!m_interfaceSet || m_interfaceSet->first != card || m_interfaceSet->second != address) {
        // The card's index where it is known: two cards may share an address.
        ip_mreqn interface {};
        std::memcpy(&interface.imr_address.s_addr, address.data(), address.size());
        interface.imr_ifindex = static_cast<int>(card);
        if (setsockopt(m_fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) ==
            0) {
            m_interfaceSet.emplace(card, address);
        } else {
            m_interfaceSet.reset();
        }
    }
    const sockaddr_in destination = SocketAddress(kMulticastGroup, m_port);
    ::sendto(m_fd.get(), packet.bytes().data(), kPacketSize, 0,
             reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}

TransportError SendSocket::SendPacket(const SearchPacket& packet) const {
    if (!m_fd.valid()) {
        return std::nullopt;
    }
    const LocalCardsResult& local = Cards();
    if (!local.error.empty()) {
        return local.error;
    }
    for (const LocalCard& card : local.cards.chosen) {
        for (const Ipv4Subnet& subnet : card.subnets) {
            SendFrom(packet, card.index, subnet.address);
        }
    }
    return std::nullopt;
}

TransportError SendSocket::SendPacketOn(const SearchPacket& packet, CardIndex card) const {
    if (!m_fd.valid()) {
        return std::nullopt;
    }
    const LocalCardsResult& local = Cards();
    if (card != 0) {
        for (const LocalCard& chosen : local.cards.chosen) {
            if (chosen.index == card && !chosen.subnets.empty()) {
                SendFrom(packet, card, chosen.subnets.front().address);
                return std::nullopt;
            }
        }
    }
    return SendPacket(packet);
}

const LocalCardsResult& SendSocket::Cards() const {
    constexpr auto kFreshFor = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    if (m_cardsRead == std::chrono::steady_clock::time_point{} || now - m_cardsRead > kFreshFor) {
        m_cards = m_source.ResolveCards();
        m_cardsRead = now;
    }
    return m_cards;
}

}  // namespace velmora
