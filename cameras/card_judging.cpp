#include "cameras/card_judging.h"

#include <algorithm>

namespace velmora {

void CardJudging::Set(LocalCards cards) {
    m_subnets = AllSubnets(cards.chosen);
    m_cards = std::move(cards);
}

const LocalCard* CardJudging::Chosen(CardIndex card) const {
    if (card == 0) {
        return nullptr;
    }
    const auto found =
        std::find_if(m_cards.chosen.begin(), m_cards.chosen.end(),
                     [card](const LocalCard& chosen) { return chosen.index == card; });
    return found != m_cards.chosen.end() ? &*found : nullptr;
}

std::string_view CardJudging::Name(CardIndex card) const {
    if (const LocalCard* chosen = Chosen(card)) {
        return chosen->name;
    }
    for (const LeftOutCard& other : m_cards.leftOut) {
        if (other.index == card && card != 0) {
            return other.name;
        }
    }
    return {};
}

const std::vector<Ipv4Subnet>& CardJudging::SubnetsFor(CardIndex card) const {
    const LocalCard* chosen = Chosen(card);
    return chosen != nullptr ? chosen->subnets : m_subnets;
}

bool CardJudging::Outside(const Ipv4Address& address, CardIndex card) const {
    if (m_subnets.empty()) {
        return false;
    }
    const std::vector<Ipv4Subnet>& subnets = SubnetsFor(card);
    return std::none_of(subnets.begin(), subnets.end(),
                        [&](const Ipv4Subnet& subnet) { return subnet.Contains(address); });
}

}  // namespace velmora
