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
    // Debian's iputils-arping, which may send ARP; by its path, not looked up
    // on PATH.
    std::string arping = "/usr/bin/arping";
    std::chrono::milliseconds budget{1500};
    // When this descriptor becomes readable (a stop signal's pipe) the probe
    // ends at once, every address not yet decided "cannot tell". -1: none.
    int stopFd = -1;
};

// Asks, for every address at once, whether a device answers for it, each out
// of the card whose subnet holds it (protocol/address_check: ProbeCardFor),
// and returns within the budget, one finding per address in the order given.
// One arping per address, all started at once from argument lists (never a
// shell); where arping is missing or cannot send, or cannot start in time to
// finish within the budget (thousands of addresses), the kernel's neighbour
// table is asked instead, counting only what a reply confirmed after the
// probe began. An address on loopback or on no card's subnet is "cannot tell".
std::vector<AddressFinding> ProbeAddresses(std::span<const Ipv4Address> addresses, ProbeKind kind,
                                           const ProbeOptions& options = {});

}  // namespace velmora
