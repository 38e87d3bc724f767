#include "protocol/ipv4_subnet.h"

#include <bit>

#include "protocol/address_text.h"

namespace velmora {

std::uint32_t AddressValue(const Ipv4Address& address) {
    return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
           (std::uint32_t{address[2]} << 8) | std::uint32_t{address[3]};
}

Ipv4Address AddressFromValue(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::optional<int> MaskPrefix(const Ipv4Address& netMask) {
    const std::uint32_t value = AddressValue(netMask);
    const int ones = std::countl_one(value);
    if (ones < 32 && (value << ones) != 0) {
        return std::nullopt;
    }
    return ones;
}

Ipv4Address Ipv4Subnet::network() const {
    return AddressFromValue(AddressValue(address) & AddressValue(netMask));
}

Ipv4Address Ipv4Subnet::broadcast() const {
    return AddressFromValue(AddressValue(address) | ~AddressValue(netMask));
}

bool Ipv4Subnet::Contains(const Ipv4Address& other) const {
    const std::uint32_t mask = AddressValue(netMask);
    return (AddressValue(other) & mask) == (AddressValue(address) & mask);
}

std::string Ipv4Subnet::text() const {
    return FormatDottedAddress(network()) + "/" +
           std::to_string(std::popcount(AddressValue(netMask)));
}

}  // namespace velmora
