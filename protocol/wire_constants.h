#pragma once

#include <cstdint>

#include "protocol/search_packet.h"

namespace velmora {

// Where the protocol meets the network; both sides (the tool and the
// simulated cameras) read these, so neither needs the other's sockets.
inline constexpr Ipv4Address kMulticastGroup = {239, 255, 255, 250};
inline constexpr std::uint16_t kRequestPort = 59163;
inline constexpr std::uint16_t kAnswerPort = 59164;
inline constexpr std::uint16_t kWriteProgressPort = 59165;
inline constexpr int kMulticastTtl = 63;

}  // namespace velmora
