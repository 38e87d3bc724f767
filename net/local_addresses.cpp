#include "net/local_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "protocol/transport_messages.h"

namespace velmora {
namespace {

Ipv4Address AddressOf(const sockaddr* address) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    Ipv4Address result;
    std::memcpy(result.data(), &in.sin_addr.s_addr, result.size());
    return result;
}

// A secondary address may carry a label ("eth0:1"); it belongs to its card.
std::string CardNameOf(const char* label) {
    std::string name(label);
    if (const auto colon = name.find(':'); colon != std::string::npos) {
        name.resize(colon);
    }
    return name;
}

// A fixed address is sent from as it is, on the card that carries it.
LocalCards FixedCards(const std::vector<Ipv4Address>& fixed, const std::vector<CardLink>& links) {
    LocalCards cards;
    for (const Ipv4Address& address : fixed) {
        const CardLink* carrier = nullptr;
        Ipv4Subnet subnet{address, {255, 255, 255, 255}};
        for (const CardLink& link : links) {
            const auto found =
                std::find_if(link.subnets.begin(), link.subnets.end(),
                             [&](const Ipv4Subnet& own) { return own.address == address; });
            if (found != link.subnets.end()) {
                carrier = &link;
                subnet = *found;
                break;
            }
        }
        const CardIndex index = carrier != nullptr ? carrier->index : 0;
        auto card = std::find_if(cards.chosen.begin(), cards.chosen.end(), [&](const LocalCard& c) {
            return c.index == index && index != 0;
        });
        if (card == cards.chosen.end()) {
            cards.chosen.push_back({index, carrier != nullptr ? carrier->name : std::string(), {}});
            card = cards.chosen.end() - 1;
        }
        card->subnets.push_back(subnet);
    }
    for (const CardLink& link : links) {
        const bool chosen = std::any_of(cards.chosen.begin(), cards.chosen.end(),
                                        [&](const LocalCard& c) { return c.index == link.index; });
        if (!chosen) {
            cards.leftOut.push_back({link.index, link.name, "not named"});
        }
    }
    return cards;
}

}  // namespace

bool ReadCardLinks(std::vector<CardLink>& links) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string name = CardNameOf(entry->ifa_name);
        auto link = std::find_if(links.begin(), links.end(),
                                 [&](const CardLink& known) { return known.name == name; });
        if (link == links.end()) {
            CardLink added;
            added.index = if_nametoindex(name.c_str());
            added.name = name;
            links.push_back(std::move(added));
            link = links.end() - 1;
        }
        // Every entry of a card, a label's too, carries the card's flags.
        const unsigned flags = entry->ifa_flags;
        link->up = (flags & IFF_UP) != 0;
        link->loopback = (flags & IFF_LOOPBACK) != 0;
        link->pointToPoint = (flags & IFF_POINTOPOINT) != 0;
        link->multicast = (flags & IFF_MULTICAST) != 0;
        link->resolves = (flags & IFF_NOARP) == 0;
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const Ipv4Subnet subnet{AddressOf(entry->ifa_addr), entry->ifa_netmask != nullptr
                                                                ? AddressOf(entry->ifa_netmask)
                                                                : Ipv4Address{255, 255, 255, 255}};
        if (std::find(link->subnets.begin(), link->subnets.end(), subnet) == link->subnets.end()) {
            link->subnets.push_back(subnet);
        }
    }
    return true;
}

LocalCardsResult LocalAddressSource::ResolveCards() const {
    LocalCardsResult result;
    std::vector<CardLink> links;
    if (!ReadCardLinks(links)) {
        if (m_fixed.empty()) {
            result.error = kHostNameFailed;
            return result;
        }
        links.clear();
    }
    result.cards = m_fixed.empty() ? ChooseCards(links, m_interfaces) : FixedCards(m_fixed, links);
    if (result.cards.chosen.empty()) {
        result.error = kHostResolveFailed;
    }
    return result;
}

LocalAddressesResult LocalAddressSource::Resolve() const {
    const LocalSubnetsResult subnets = ResolveSubnets();
    LocalAddressesResult result;
    result.error = subnets.error;
    for (const Ipv4Subnet& subnet : subnets.subnets) {
        if (std::find(result.addresses.begin(), result.addresses.end(), subnet.address) ==
            result.addresses.end()) {
            result.addresses.push_back(subnet.address);
        }
    }
    return result;
}

LocalSubnetsResult LocalAddressSource::ResolveSubnets() const {
    LocalCardsResult cards = ResolveCards();
    return {AllSubnets(cards.cards.chosen), std::move(cards.error)};
}

LocalAddressesResult AllLocalAddresses() {
    LocalAddressesResult result;
    std::vector<CardLink> links;
    if (!ReadCardLinks(links)) {
        result.error = kHostNameFailed;
        return result;
    }
    for (const CardLink& link : links) {
        if (!link.up) {
            continue;
        }
        for (const Ipv4Subnet& subnet : link.subnets) {
            result.addresses.push_back(subnet.address);
        }
    }
    return result;
}

std::optional<std::string> CardsProblem(const LocalAddressSource& source) {
    const LocalCardsResult cards = source.ResolveCards();
    if (std::string named = NamedCardsProblem(cards.cards, source.interfaceNames());
        !named.empty()) {
        return named;
    }
    if (cards.cards.chosen.empty()) {
        return "no network card to search from (left out: " +
               DescribeLeftOutCards(cards.cards.leftOut) + "); name one with --interface";
    }
    return std::nullopt;
}

std::string NamedCardsProblem(const LocalCards& cards, const std::vector<std::string>& named) {
    for (const std::string& name : named) {
        const bool chosen = std::any_of(cards.chosen.begin(), cards.chosen.end(),
                                        [&](const LocalCard& card) { return card.name == name; });
        if (!chosen) {
            return "interface '" + name + "' has no IPv4 address that is up";
        }
    }
    return {};
}

}  // namespace velmora
