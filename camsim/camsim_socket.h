#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camsim/address_blocks.h"
#include "camsim/camera_set.h"
#include "net/datagram_drain.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {

struct ReceivedDatagram {
    DatagramBuffer bytes{};  // the first kMaxDatagram bytes, zero after the datagram
    std::size_t length = 0;  // as sent, even when longer than the buffer
    Ipv4Address from{};
    Ipv4Address to{};
    std::span<const std::uint8_t> kept() const {
        return {bytes.data(), std::min(length, bytes.size())};
    }
};

struct OutgoingDatagram {
    Ipv4Address source{};  // a camera's own address
    Ipv4Address destination{};
    std::uint16_t port = 0;
    const DatagramBuffer* bytes = nullptr;
    std::size_t length = 0;
};

// Where the cameras' datagrams go: the socket, or a test's recorder.
class DatagramSender {
  public:
    virtual ~DatagramSender() = default;
    // Sends all of them; returns how many were refused.
    virtual std::size_t Send(std::span<const OutgoingDatagram> datagrams) = 0;
};

// The one socket of all cameras: joined to the search group on each of its
// interfaces (loopback, or the links of a test network), sending each datagram
// from the address its camera owns and only to destinations in its scope.
// Other simulators may bind the same port, and each hears every request.
class CamsimSocket final : public DatagramSender {
  public:
    // The interfaces were judged beforehand (JudgeCameraNetwork), which gave the scope.
    std::optional<std::string> Open(std::span<const std::string> interfaceNames,
                                    AddressScope scope);
    int fd() const { return m_fd.get(); }

    // Appends what is queued now, at most `limit` datagrams; never waits.
    void ReceiveQueued(std::size_t limit, std::vector<ReceivedDatagram>& out);
    std::size_t Send(std::span<const OutgoingDatagram> datagrams) override;

  private:
    UniqueFd m_fd;
    AddressScope m_scope;
    DatagramDrain m_drain{kMaxDatagram};
};

}  // namespace velmora::camsim
