#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/search_packet.h"

namespace velmora::camsim {

// A block of addresses simulated cameras may take. Loopback always; the test
// blocks only in a test network, a namespace of virtual links only, whose
// routes lead nowhere beyond this machine.
struct AddressBlock {
    std::uint32_t first = 0;  // host order
    std::uint32_t last = 0;
    std::string_view text;
    bool loopback = false;
};

inline constexpr AddressBlock kLoopbackBlock{0x7F000000, 0x7FFFFFFF, "127.0.0.0/8", true};
// Set aside for network benchmarks: never routed on the internet.
inline constexpr AddressBlock kBenchmarkBlock{0xC6120000, 0xC613FFFF, "198.18.0.0/15", false};
// Where cameras without DHCP give themselves an address (Auto IP).
inline constexpr AddressBlock kLinkLocalBlock{0xA9FE0000, 0xA9FEFFFF, "169.254.0.0/16", false};

std::uint32_t ToHostOrder(const Ipv4Address& address);
Ipv4Address FromHostOrder(std::uint32_t value);

// The block that holds the address; nothing for an address in none of them.
std::optional<AddressBlock> BlockOf(const Ipv4Address& address);

// Whom the cameras' datagrams may go to, and whose searches they answer:
// loopback always, the test blocks only once this namespace was found to be a
// test network.
struct AddressScope {
    bool testNetwork = false;
    bool Allows(const Ipv4Address& address) const;
};

}  // namespace velmora::camsim
