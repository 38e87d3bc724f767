#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "net/datagram_drain.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora {

// The hearing side of a discovery whose devices announce themselves to a
// group: the group's port bound with address reuse (other programs listen
// there too), the group joined on every card searched.
class DiscoveryListener final {
  public:
    // `room` as for ProbeSocket.
    explicit DiscoveryListener(std::size_t room) : m_drain(room) {}

    // Empty when it listens on every card; else a note for the operator: the
    // port is held without reuse (nothing is heard), or a card could not join
    // (the others still hear).
    std::string Open(const Ipv4Address& group, std::uint16_t port,
                     std::span<const LocalCard> cards);
    bool isOpen() const { return m_fd.valid(); }
    void Close() { m_fd.reset(); }
    int fd() const { return m_fd.get(); }

    template <typename Visit>
    std::size_t Drain(Visit&& visit, std::size_t limit = DatagramDrain::kNoLimit) {
        return m_drain.Drain(m_fd.get(), std::forward<Visit>(visit), limit);
    }

  private:
    DatagramDrain m_drain;
    UniqueFd m_fd;
};

}  // namespace velmora
