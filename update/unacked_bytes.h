#pragma once

#include <cstdint>
#include <optional>

#include "protocol/unique_fd.h"

namespace velmora {

// Bytes written to a TCP socket that its peer has not acknowledged yet (sent or
// still queued in the kernel). Nothing when the descriptor cannot tell.
std::optional<std::uint64_t> UnackedBytes(int socketDescriptor);

// Follows one connection's acknowledgements through a descriptor of its own:
// a socket object closes its descriptor as soon as it sees the peer's close,
// before anyone could ask what the peer had acknowledged by then.
class UnackedBytesWatch final {
  public:
    UnackedBytesWatch() = default;
    // Watches the connection of this descriptor; watches nothing when it cannot.
    explicit UnackedBytesWatch(std::intptr_t socketDescriptor);

    std::optional<std::uint64_t> count() const { return UnackedBytes(m_fd.get()); }
    bool watching() const { return m_fd.valid(); }
    // Lets the connection close once its owner closes it.
    void reset() { m_fd.reset(); }

  private:
    UniqueFd m_fd;
};

}  // namespace velmora
