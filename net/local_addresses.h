#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/ipv4_subnet.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

struct LocalAddressesResult {
    std::vector<Ipv4Address> addresses;
    std::string error;  // empty on success
};

struct LocalSubnetsResult {
    std::vector<Ipv4Subnet> subnets;
    std::string error;  // empty on success
};

struct LocalCardsResult {
    LocalCards cards;
    std::string error;  // empty on success: at least one card is chosen
};

// Where requests are sent from: every card a camera may be behind, the named
// cards, or a fixed list of addresses (tests, benchmarks and demos use
// 127.0.0.1 only).
class LocalAddressSource final {
  public:
    static LocalAddressSource AllInterfaces() { return LocalAddressSource({}, {}); }
    static LocalAddressSource Interface(std::string name) {
        return LocalAddressSource({std::move(name)}, {});
    }
    static LocalAddressSource Interfaces(std::vector<std::string> names) {
        return LocalAddressSource(std::move(names), {});
    }
    static LocalAddressSource Fixed(std::vector<Ipv4Address> addresses) {
        return LocalAddressSource({}, std::move(addresses));
    }

    // Read afresh at every call, so that a card brought up later is used. A
    // fixed address makes a card of the interface that carries it (a /32 of
    // no card where none does).
    LocalCardsResult ResolveCards() const;
    // Every address of the chosen cards, card by card.
    LocalAddressesResult Resolve() const;
    // The same addresses with their net masks: which subnets this PC reaches.
    LocalSubnetsResult ResolveSubnets() const;
    const std::vector<std::string>& interfaceNames() const { return m_interfaces; }
    bool fixed() const { return !m_fixed.empty(); }

  private:
    LocalAddressSource(std::vector<std::string> interfaces, std::vector<Ipv4Address> fixed)
        : m_interfaces(std::move(interfaces)), m_fixed(std::move(fixed)) {}

    std::vector<std::string> m_interfaces;
    std::vector<Ipv4Address> m_fixed;
};

// Every link once, in the system's order, with its IPv4 addresses; false when
// the list cannot be read.
bool ReadCardLinks(std::vector<CardLink>& links);

// Every IPv4 address of this PC, on any card that is up, loopback and tunnels
// included: the addresses no camera may be given.
LocalAddressesResult AllLocalAddresses();

// The operator's reason why named cards cannot be searched, or empty when
// every named card is chosen.
std::string NamedCardsProblem(const LocalCards& cards, const std::vector<std::string>& named);
// Why a command line cannot search from this source: a named card that is
// not there, or no card at all (with the cards left out and why).
std::optional<std::string> CardsProblem(const LocalAddressSource& source);

}  // namespace velmora
