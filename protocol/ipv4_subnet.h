#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/search_packet.h"

namespace velmora {

// An address read as one number, first dotted octet highest.
std::uint32_t AddressValue(const Ipv4Address& address);
Ipv4Address AddressFromValue(std::uint32_t value);

// Leading ones then zeros only; the prefix length, or nothing.
std::optional<int> MaskPrefix(const Ipv4Address& netMask);

// One address with its net mask: an interface of this PC, or a camera's
// planned settings.
struct Ipv4Subnet {
    Ipv4Address address{};
    Ipv4Address netMask{};

    Ipv4Address network() const;
    Ipv4Address broadcast() const;
    bool Contains(const Ipv4Address& other) const;
    // "192.168.1.0/24" (the prefix counts the mask's one bits).
    std::string text() const;

    friend bool operator==(const Ipv4Subnet&, const Ipv4Subnet&) = default;
};

}  // namespace velmora
