#pragma once

#include <cstdint>
#include <string>

#include "camsim/camsim_socket.h"

namespace velmora::camsim {

// The log line for one received datagram. Fields the datagram is too short to
// hold read as zero; `len` tells the truth.
std::string FormatLogLine(const ReceivedDatagram& datagram, std::int64_t elapsedMs);

}  // namespace velmora::camsim
