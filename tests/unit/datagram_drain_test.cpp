// The one datagram drain over loopback: batches, what each datagram carries,
// the limit, and the kernel's drop count as a running count.
#include "net/datagram_drain.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/unique_fd.h"
#include "tests/support/network_isolation.h"

namespace velmora {
namespace {

// Sender and receiver use different loopback addresses, so a drain that mixed up source and
// destination would fail the comparison.
constexpr Ipv4Address kReceiverAddress{127, 0, 0, 1};
constexpr Ipv4Address kSenderAddress{127, 0, 0, 2};

// The address bytes are already in network order and are copied as they are; only the port needs
// converting.
sockaddr_in SocketAddress(const Ipv4Address& address, std::uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr.s_addr, address.data(), address.size());
    return in;
}

// Port 0 lets the kernel pick a free one. The result is empty if the bind fails, which is also
// where a failed socket call ends up, so callers need to check valid() just once.
UniqueFd BoundSocket(const Ipv4Address& address) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in at = SocketAddress(address, 0);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        return {};
    }
    return fd;
}

// What a test keeps of one drained datagram (the drain's bytes live only
// until its next batch).
struct Kept {
    std::vector<std::uint8_t> bytes;
    // The datagram's full length as sent, which is larger than bytes.size() when the drain had no
    // room for all of it.
    std::size_t length = 0;
    Ipv4Address source{};
    CardIndex card = 0;
    Ipv4Address destination{};
};

// Gives each test a prepared receiver on a port of the kernel's choosing and a sender bound to the
// other address. Tests queue datagrams with Send and collect them with DrainAll, or call the drain
// directly when the visit itself is under test.
class DatagramDrainTest : public test::IsolatedTest {
  protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // sockets would still be opened for a test that is not going to run.
        if (IsSkipped()) {
            return;
        }
        m_receiver = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        // Comes before the bind, so no datagram can be queued on a socket that is not yet
        // prepared.
        DatagramDrain::PrepareSocket(m_receiver.get());
        sockaddr_in at = SocketAddress(kReceiverAddress, 0);
        ASSERT_EQ(::bind(m_receiver.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        // The bind asked for port 0, so the real port is known only by asking the socket; it
        // overwrites the one in the address.
        ASSERT_EQ(::getsockname(m_receiver.get(), reinterpret_cast<sockaddr*>(&at), &length), 0);
        m_port = ntohs(at.sin_port);
        m_sender = BoundSocket(kSenderAddress);
        ASSERT_TRUE(m_sender.valid());
    }

    // Sends one datagram of equal bytes, so the fill tells a test which one it reads back. A
    // length of 0 is valid and sends an empty datagram. A failed assertion leaves only this
    // helper, and the calling test runs on.
    void Send(std::size_t length, std::uint8_t fill) {
        const std::vector<std::uint8_t> bytes(length, fill);
        const sockaddr_in to = SocketAddress(kReceiverAddress, m_port);
        ASSERT_EQ(::sendto(m_sender.get(), bytes.data(), bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(length));
    }

    // Drains the receiver; the batch sizes go to `batches` when given.
    std::vector<Kept> DrainAll(DatagramDrain& drain, std::size_t limit = DatagramDrain::kNoLimit,
                               std::vector<std::size_t>* batches = nullptr) {
        std::vector<Kept> kept;
        const std::size_t read = drain.Drain(
            m_receiver.get(),
            [&](std::span<const DrainedDatagram> datagrams) {
                if (batches != nullptr) {
                    batches->push_back(datagrams.size());
                }
                for (const DrainedDatagram& d : datagrams) {
                    kept.push_back({{d.bytes.begin(), d.bytes.end()},
                                    d.length,
                                    d.source,
                                    d.card,
                                    d.destination});
                }
                // Asks for the next batch; returning false would end the drain after this one.
                return true;
            },
            limit);
        // The returned count has to match what the visits were handed. It is an EXPECT because a
        // fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(read, kept.size());
        return kept;
    }

    UniqueFd m_receiver;
    UniqueFd m_sender;
    std::uint16_t m_port = 0;
};

TEST_F(DatagramDrainTest, ReadsEveryQueuedDatagramInBatchesWithItsSenderAndCard) {
    // Enough for two full batches of 64 and a partial one of 22.
    constexpr std::size_t kCount = 150;
    for (std::size_t i = 0; i < kCount; ++i) {
        // Lengths run from 1 to 150 and the fill is the index, so a datagram that is lost, swapped
        // or mixed with a neighbour's bytes fails at its own index. All of them fit the drain's
        // room of 256.
        Send(1 + i % 200, static_cast<std::uint8_t>(i));
    }
    DatagramDrain drain(256);
    std::vector<std::size_t> batches;
    const std::vector<Kept> kept = DrainAll(drain, DatagramDrain::kNoLimit, &batches);
    ASSERT_EQ(kept.size(), kCount);
    EXPECT_EQ(batches, (std::vector<std::size_t>{64, 64, 22}));
    const auto loopback = static_cast<CardIndex>(if_nametoindex("lo"));
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i].length, 1 + i % 200);
        EXPECT_EQ(kept[i].bytes,
                  std::vector<std::uint8_t>(1 + i % 200, static_cast<std::uint8_t>(i)));
        EXPECT_EQ(kept[i].source, kSenderAddress);
        EXPECT_EQ(kept[i].card, loopback);
        EXPECT_EQ(kept[i].destination, kReceiverAddress);
    }
    EXPECT_TRUE(DrainAll(drain).empty()) << "nothing queued: the drain returns at once";
    EXPECT_EQ(drain.dropped(), 0u);
}

TEST_F(DatagramDrainTest, KeepsTheRoomOfALongerDatagramAndSaysHowLongItWas) {
    struct Case {
        std::size_t length;
        bool cut;
    };
    // The lengths sit on both sides of the 16-byte room. The empty datagram goes first, so a drain
    // that took a zero length for the end of the queue would miss the other four.
    const Case cases[] = {{0, false}, {15, false}, {16, false}, {17, true}, {1000, true}};
    for (const Case& c : cases) {
        Send(c.length, 0xab);
    }
    DatagramDrain drain(16);
    const std::vector<Kept> kept = DrainAll(drain);
    ASSERT_EQ(kept.size(), std::size(cases));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(cases[i].length);
        EXPECT_EQ(kept[i].length, cases[i].length);
        EXPECT_EQ(kept[i].bytes.size(), cases[i].cut ? 16 : cases[i].length);
        // This comparison is how a caller recognises a cut datagram: 16 kept of 17 is cut, 16 of
        // 16 is not.
        EXPECT_EQ(kept[i].bytes.size() < kept[i].length, cases[i].cut);
    }
}

TEST_F(DatagramDrainTest, ReadsNoMoreThanTheLimitAndLeavesTheRestQueued) {
    for (std::uint8_t i = 0; i < 100; ++i) {
        Send(4, i);
    }
    DatagramDrain drain(64);
    std::vector<std::size_t> batches;
    // A limit of 70 falls inside the second batch, which must shrink to 6 rather than read 64 and
    // go past it.
    const std::vector<Kept> first = DrainAll(drain, 70, &batches);
    ASSERT_EQ(first.size(), 70u);
    EXPECT_EQ(batches, (std::vector<std::size_t>{64, 6}));
    const std::vector<Kept> rest = DrainAll(drain);
    ASSERT_EQ(rest.size(), 30u);
    // Fills 0 to 69 went to the first drain, so a first byte of 70 shows that the limit neither
    // lost nor skipped a datagram.
    EXPECT_EQ(rest.front().bytes.front(), 70);
}

TEST_F(DatagramDrainTest, StopsAfterTheBatchWhoseVisitSaysSo) {
    for (std::uint8_t i = 0; i < 100; ++i) {
        Send(4, i);
    }
    DatagramDrain drain(64);
    const std::size_t read =
        drain.Drain(m_receiver.get(), [](std::span<const DrainedDatagram>) { return false; });
    // The batch whose visit returned false still counts as read, and the datagrams behind it stay
    // queued for the next drain.
    EXPECT_EQ(read, DatagramDrain::kBatch);
    EXPECT_EQ(DrainAll(drain).size(), 100 - DatagramDrain::kBatch);
}

// The kernel stamps each datagram with the drops before it was queued, and
// only once there was one: what overflows shows on the next datagram that fits.
TEST_F(DatagramDrainTest, CountsTheKernelsDropsAsARunningCount) {
    // The smallest buffer the kernel gives: a few datagrams fit, the rest drop.
    const int tiny = 1;
    ASSERT_EQ(::setsockopt(m_receiver.get(), SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny), 0);
    DatagramDrain drain(256);
    // Both totals run across the two rounds, since the drop count is compared with everything sent
    // so far and not with one round.
    std::uint64_t sent = 0;
    std::uint64_t read = 0;
    // The second round tells a running count from one that starts over with each drain or simply
    // repeats the first round's drops.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 200; ++i) {
            Send(200, 1);
        }
        sent += 200;
        read += DrainAll(drain).size();
        // Without a drop the final comparison would be 0 against 0 and prove nothing.
        ASSERT_LT(read, sent) << "the buffer held every datagram: nothing to count";
        Send(200, 2);  // into an empty buffer, carrying the count
        ++sent;
        read += DrainAll(drain).size();
        // If 5 of the 200 fitted, the first round would have sent 201 and read 6, giving 195
        // drops; a second round alike would give 402 - 12 = 390.
        EXPECT_EQ(drain.dropped(), sent - read);
    }
}

}  // namespace
}  // namespace velmora
