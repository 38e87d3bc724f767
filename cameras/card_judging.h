#pragma once

#include <string_view>
#include <vector>

#include "protocol/ipv4_subnet.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// The cards a search went out of, as every judge of a camera's address reads
// them: the table, the camera directory and the watch.
class CardJudging final {
  public:
    void Set(LocalCards cards);
    void SetSubnets(std::vector<Ipv4Subnet> subnets) { m_subnets = std::move(subnets); }

    const LocalCards& cards() const { return m_cards; }
    const std::vector<Ipv4Subnet>& subnets() const { return m_subnets; }
    // A chosen card by index, or null (0 is never known).
    const LocalCard* Chosen(CardIndex card) const;
    // A card's name, chosen or left out, or empty when not known.
    std::string_view Name(CardIndex card) const;
    // The subnets an address that came on `card` is judged by: that card's
    // own, or every subnet of this PC when the card was not searched from.
    const std::vector<Ipv4Subnet>& SubnetsFor(CardIndex card) const;
    // A camera is on the network of the card it answered on; another card's
    // subnet does not make its address reachable. No subnets: never outside.
    bool Outside(const Ipv4Address& address, CardIndex card) const;

  private:
    LocalCards m_cards;
    std::vector<Ipv4Subnet> m_subnets;
};

}  // namespace velmora
