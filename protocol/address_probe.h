#pragma once

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "protocol/address_check.h"

namespace velmora {

enum class ProbeKind {
    kDuplicate,  // before a change: an ARP probe from 0.0.0.0 (RFC 5227), which no cache keeps
    kWhoHas,     // after a change: an ARP request from this PC's address
};

struct ProbeOptions {
    std::string arping = "arping";  // Debian's iputils-arping, which may send ARP
    std::chrono::milliseconds budget{1500};
};

// Asks, for every address at once, whether a device answers for it, each out
// of the card whose subnet holds it (protocol/address_check: ProbeCardFor),
// and returns within the budget, one finding per address in the order given.
// arping is started with an argument list, never a shell; where it is missing
// or cannot send, the kernel's neighbour table is asked instead, counting only
// what a reply confirmed after the probe began. An address on loopback or on
// no card's subnet is "cannot tell".
std::vector<AddressFinding> ProbeAddresses(std::span<const Ipv4Address> addresses, ProbeKind kind,
                                           const ProbeOptions& options = {});

}  // namespace velmora
