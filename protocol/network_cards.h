#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ipv4_subnet.h"

namespace velmora {

// The kernel's index of a network card; 0 where the card is not known.
using CardIndex = std::uint32_t;

// A card searched from: its index and name, and its IPv4 addresses with their
// net masks, in the order the system lists them.
struct LocalCard {
    CardIndex index = 0;
    std::string name;
    std::vector<Ipv4Subnet> subnets;

    friend bool operator==(const LocalCard&, const LocalCard&) = default;
};

// A card of this PC that is not searched, and why ("loopback", ...).
struct LeftOutCard {
    CardIndex index = 0;
    std::string name;
    std::string reason;

    friend bool operator==(const LeftOutCard&, const LeftOutCard&) = default;
};

struct LocalCards {
    std::vector<LocalCard> chosen;
    std::vector<LeftOutCard> leftOut;
};

// One link as the system lists it, with the IPv4 addresses it carries.
struct CardLink {
    CardIndex index = 0;
    std::string name;
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    bool multicast = false;
    bool resolves = true;  // resolves addresses by ARP (not NOARP)
    std::vector<Ipv4Subnet> subnets;
};

// Which cards a search goes out of: every card that is up, carries an IPv4
// address and can multicast, but neither loopback nor point-to-point (a VPN
// tunnel may claim multicast, yet a camera is never behind one). Cards with
// only a link-local address count: Auto-IP cameras live there. When names are
// given, exactly those cards, whatever their kind; every other card is left
// out. A named card that is missing, down or without an IPv4 address is not
// chosen and is left out with its reason.
LocalCards ChooseCards(const std::vector<CardLink>& links, const std::vector<std::string>& named);

// Every subnet of these cards once, card by card.
std::vector<Ipv4Subnet> AllSubnets(const std::vector<LocalCard>& cards);

// "card-a (198.18.0.1/18), card-b (198.18.64.1/18)": each card's own addresses; "none" when empty.
std::string DescribeChosenCards(const std::vector<LocalCard>& cards);
// "lo (loopback), vpn0 (point-to-point)"; "none" when empty.
std::string DescribeLeftOutCards(const std::vector<LeftOutCard>& cards);

}  // namespace velmora
