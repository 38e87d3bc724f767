#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

// How a connection stands by its own TCP stack.
enum class ConnectionEnd : std::uint8_t {
    kOpen,
    kClosed,  // the peer closed in order (its FIN came), perhaps reset after it
    kReset,   // torn down by a reset from the peer
    kFailed,  // torn down otherwise (retransmissions timed out, unreachable)
};

struct AckSample {
    std::uint64_t acked = 0;  // data bytes the peer's stack has acknowledged
    ConnectionEnd end = ConnectionEnd::kOpen;
    int error = 0;  // the errno of a kFailed end
};

// What the peer of a TCP socket has acknowledged, read from the kernel's
// count (TCP_INFO); where the kernel keeps none, `handedOver` (the bytes
// written to the socket so far) less the unacknowledged ones (SIOCOUTQ).
// Nothing when the descriptor cannot tell. `takenError` is an error a read or
// write has already taken from the socket, which is then no longer pending.
std::optional<AckSample> SampleAcks(int socketDescriptor, std::uint64_t handedOver,
                                    int takenError = 0);

}  // namespace velmora
