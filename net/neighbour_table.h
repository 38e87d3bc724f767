#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/netlink_parts.h"
#include "protocol/address_check.h"

namespace velmora {

// Makes the kernel resolve an address: one datagram to its discard port.
void NudgeNeighbour(const Ipv4Address& address);

// One entry of an RTM_NEWNEIGH message's payload; nothing for one without an
// address or whose attributes overrun it (an entry read in part would be
// judged on what it lacks). The cache's times count `msPerTick`.
std::optional<NeighbourEntry> ReadNeighbour(NetlinkBytes payload, std::uint64_t msPerTick);

// The kernel's IPv4 neighbour table, by an rtnetlink RTM_GETNEIGH dump; empty
// when it cannot be read.
std::vector<NeighbourEntry> ReadNeighbourTable();

}  // namespace velmora
