#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "net/datagram_drain.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora {

// The asking side of a discovery that answers by unicast: one UDP socket on
// an ephemeral port, sending to a group out of one card at a time or to one
// address, and reading the replies that come back to its port.
class ProbeSocket final {
  public:
    // `room`: the bytes kept of each reply; one more than the largest
    // accepted, so that a longer one shows as longer.
    explicit ProbeSocket(std::size_t room) : m_drain(room) {}

    // Empty when open; else why not.
    std::string Open();
    bool isOpen() const { return m_fd.valid(); }
    void Close() { m_fd.reset(); }
    int fd() const { return m_fd.get(); }
    // The port replies come to (the system chose it).
    std::uint16_t port() const { return m_port; }

    // Once to the group out of this card (its index, and this address of it).
    bool SendToGroup(std::span<const std::uint8_t> bytes, CardIndex card, const Ipv4Address& from,
                     const Ipv4Address& group, std::uint16_t port);
    // Once to one address.
    bool SendTo(std::span<const std::uint8_t> bytes, const Ipv4Address& to, std::uint16_t port);

    // What is queued now: `visit(std::span<const DrainedDatagram>)` per batch.
    template <typename Visit>
    std::size_t Drain(Visit&& visit, std::size_t limit = DatagramDrain::kNoLimit) {
        return m_drain.Drain(m_fd.get(), std::forward<Visit>(visit), limit);
    }

  private:
    bool Send(std::span<const std::uint8_t> bytes, const Ipv4Address& to, std::uint16_t port);

    DatagramDrain m_drain;
    UniqueFd m_fd;
    std::uint16_t m_port = 0;
    // The multicast interface the socket has now: told only when it changes.
    std::optional<std::pair<CardIndex, Ipv4Address>> m_interfaceSet;
};

}  // namespace velmora
