#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// One datagram as the drain read it; its bytes live until the next batch.
struct DrainedDatagram {
    std::span<const std::uint8_t> bytes;  // what fit in the drain's room
    std::size_t length = 0;               // as sent, even when longer than the room
    Ipv4Address source{};                 // the sender, wire order (zero if not IPv4)
    CardIndex card = 0;                   // the card it arrived on (IP_PKTINFO); 0 when not said
    Ipv4Address destination{};            // the address it was sent to (IP_PKTINFO)
    bool cut() const { return length > bytes.size(); }
};

// Reads a datagram socket in batches of recvmmsg without waiting, each
// datagram with its sender and IP_PKTINFO card, and keeps the kernel's count
// of the datagrams it dropped on the socket for want of room.
class DatagramDrain final {
  public:
    static constexpr std::size_t kBatch = 64;
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
    // Room for a burst: thousands of cameras answer or report within
    // milliseconds while the reading thread is busy.
    static constexpr int kReceiveBufferBytes = 32 * 1024 * 1024;

    // `room`: the bytes kept of each datagram.
    explicit DatagramDrain(std::size_t room);
    DatagramDrain(const DatagramDrain&) = delete;
    DatagramDrain& operator=(const DatagramDrain&) = delete;

    // Asks for a large receive buffer (forced past the system's cap where we
    // may), the IP_PKTINFO card and the drop count. Before binding.
    static void PrepareSocket(int fd, int receiveBufferBytes = kReceiveBufferBytes);

    // Reads what is queued now, at most `limit` datagrams, and calls
    // `visit(std::span<const DrainedDatagram>)` for each batch read, in
    // arrival order; `visit` returns false to stop reading. Returns how many
    // datagrams were read.
    template <typename Visit>
    std::size_t Drain(int fd, Visit&& visit, std::size_t limit = kNoLimit) {
        std::size_t read = 0;
        while (read < limit) {
            const std::size_t asked = std::min(limit - read, kBatch);
            const std::size_t count = ReadBatch(fd, asked);
            read += count;
            if (count == 0 || !visit(std::span<const DrainedDatagram>(m_datagrams.data(), count)) ||
                count < asked) {
                break;
            }
        }
        return read;
    }

    // The datagrams the kernel dropped on the sockets read so far, as it last
    // said (it says so only once there has been a drop); safe from any thread.
    std::uint64_t dropped() const { return m_dropped.load(std::memory_order_relaxed); }

  private:
    // One recvmmsg of at most `count` datagrams into m_datagrams; 0 when
    // nothing is queued or the socket failed.
    std::size_t ReadBatch(int fd, std::size_t count);

    std::size_t m_room;
    std::vector<std::uint8_t> m_buffers;
    std::vector<DrainedDatagram> m_datagrams;
    std::atomic<std::uint64_t> m_dropped{0};
};

}  // namespace velmora
