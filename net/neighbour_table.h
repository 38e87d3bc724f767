#pragma once

#include <vector>

#include "protocol/address_check.h"

namespace velmora {

// Makes the kernel resolve an address: one datagram to its discard port.
void NudgeNeighbour(const Ipv4Address& address);

// The kernel's IPv4 neighbour table, by an rtnetlink RTM_GETNEIGH dump; empty
// when it cannot be read.
std::vector<NeighbourEntry> ReadNeighbourTable();

}  // namespace velmora
