#pragma once

#include <cstdint>
#include <optional>

#include "protocol/unique_fd.h"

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
// Nothing when the descriptor cannot tell.
std::optional<AckSample> SampleAcks(int socketDescriptor, std::uint64_t handedOver);

// Follows one connection's acknowledgements through a descriptor of its own:
// a socket object closes its descriptor as soon as it sees the peer's close,
// before anyone could ask what the peer had acknowledged by then. The
// connection stays until this descriptor is closed too.
class UnackedBytesWatch final {
  public:
    UnackedBytesWatch() = default;
    // Watches the connection of this descriptor; watches nothing when it cannot.
    explicit UnackedBytesWatch(std::intptr_t socketDescriptor);

    std::optional<AckSample> sample(std::uint64_t handedOver) const {
        return SampleAcks(m_fd.get(), handedOver);
    }
    bool watching() const { return m_fd.valid(); }
    // Lets the connection close once its owner closes it.
    void reset() { m_fd.reset(); }

  private:
    UniqueFd m_fd;
};

}  // namespace velmora
