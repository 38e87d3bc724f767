#include "protocol/network_cards.h"

#include <algorithm>
#include <bit>

#include "protocol/address_text.h"

namespace velmora {
namespace {

// Why a card is not searched by default, or empty when it is.
std::string ReasonLeftOut(const CardLink& link) {
    if (!link.up) {
        return "down";
    }
    if (link.subnets.empty()) {
        return "no IPv4 address";
    }
    if (link.loopback) {
        return "loopback";
    }
    if (link.pointToPoint) {
        return "point-to-point";
    }
    if (!link.multicast) {
        return "no multicast";
    }
    return {};
}

}  // namespace

LocalCards ChooseCards(const std::vector<CardLink>& links, const std::vector<std::string>& named) {
    LocalCards cards;
    for (const CardLink& link : links) {
        std::string reason = ReasonLeftOut(link);
        if (!named.empty()) {
            const bool isNamed = std::find(named.begin(), named.end(), link.name) != named.end();
            if (!isNamed) {
                reason = "not named";
            } else if (reason != "down" && reason != "no IPv4 address") {
                reason.clear();
            }
        }
        if (reason.empty()) {
            cards.chosen.push_back({link.index, link.name, link.subnets});
        } else {
            cards.leftOut.push_back({link.index, link.name, std::move(reason)});
        }
    }
    for (const std::string& name : named) {
        const bool listed = std::any_of(links.begin(), links.end(),
                                        [&](const CardLink& link) { return link.name == name; });
        if (!listed) {
            cards.leftOut.push_back({0, name, "no such card"});
        }
    }
    return cards;
}

std::vector<Ipv4Subnet> AllSubnets(const std::vector<LocalCard>& cards) {
    std::vector<Ipv4Subnet> subnets;
    for (const LocalCard& card : cards) {
        for (const Ipv4Subnet& subnet : card.subnets) {
            if (std::find(subnets.begin(), subnets.end(), subnet) == subnets.end()) {
                subnets.push_back(subnet);
            }
        }
    }
    return subnets;
}

std::string DescribeChosenCards(const std::vector<LocalCard>& cards) {
    if (cards.empty()) {
        return "none";
    }
    std::string text;
    for (const LocalCard& card : cards) {
        if (!text.empty()) {
            text += ", ";
        }
        text += card.name.empty() ? std::string("(no card)") : card.name;
        text += " (";
        for (std::size_t i = 0; i < card.subnets.size(); ++i) {
            const Ipv4Subnet& subnet = card.subnets[i];
            text += (i == 0 ? "" : " ") + FormatDottedAddress(subnet.address) + "/" +
                    std::to_string(std::popcount(AddressValue(subnet.netMask)));
        }
        text += ")";
    }
    return text;
}

std::string DescribeLeftOutCards(const std::vector<LeftOutCard>& cards) {
    if (cards.empty()) {
        return "none";
    }
    std::string text;
    for (const LeftOutCard& card : cards) {
        if (!text.empty()) {
            text += ", ";
        }
        text += card.name + " (" + card.reason + ")";
    }
    return text;
}

}  // namespace velmora
