#pragma once

#include <span>
#include <string>

#include "protocol/search_packet.h"

namespace velmora {

// A plan of the cameras as they are: the header, then one row per camera with
// every column filled and the label empty, CRLF line ends. A camera with DHCP
// on leaves its address columns empty, so the file stays a plan that checks
// clean. Read back, it plans no change.
std::string WritePlanCsv(std::span<const SearchPacket> cameras);

}  // namespace velmora
