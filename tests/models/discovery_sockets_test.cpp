#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery_replies.h"
#include "net/datagram_drain.h"
#include "net/discovery_listener.h"
#include "net/local_addresses.h"
#include "net/probe_socket.h"
#include "onvif/discovery_intake.h"
#include "onvif/discovery_message.h"
#include "protocol/unique_fd.h"
#include "protocol/wire_constants.h"

namespace velmora {
namespace {

constexpr std::size_t kRoom = onvif::kMaxDiscoveryMessage + 1;
constexpr Ipv4Address kLoopback{127, 0, 0, 1};

std::vector<LocalCard> LoopbackCards() {
    return LocalAddressSource::Fixed({kLoopback}).ResolveCards().cards.chosen;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool Readable(int fd) {
    pollfd one{fd, POLLIN, 0};
    return ::poll(&one, 1, 5000) == 1;
}

std::vector<std::string> DrainAll(auto& socket) {
    std::vector<std::string> read;
    socket.Drain([&](std::span<const DrainedDatagram> datagrams) {
        for (const DrainedDatagram& datagram : datagrams) {
            read.emplace_back(datagram.bytes.begin(), datagram.bytes.end());
        }
        return true;
    });
    return read;
}

UniqueFd Holder(std::uint16_t port, bool reuse) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (reuse) {
        setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    return fd;
}

struct HolderCase {
    bool holderReuses;
    bool heard;
};

class ListenerBesideHolder : public testing::TestWithParam<HolderCase> {};

// Another program on the port: with address reuse both hear the group;
// without it the listener says why it hears nothing, and probing goes on.
TEST_P(ListenerBesideHolder, SharesThePortOrSaysWhy) {
    constexpr std::uint16_t kPort = 53702;
    const UniqueFd holder = Holder(kPort, GetParam().holderReuses);
    DiscoveryListener listener(kRoom);
    const std::string note = listener.Open(kMulticastGroup, kPort, LoopbackCards());
    ProbeSocket probe(kRoom);
    ASSERT_EQ(probe.Open(), "");
    if (!GetParam().heard) {
        EXPECT_EQ(note,
                  "port 53702 is held by another program without address reuse; probing alone");
        EXPECT_FALSE(listener.isOpen());
        return;
    }
    ASSERT_EQ(note, "");
    const std::vector<LocalCard> cards = LoopbackCards();
    ASSERT_TRUE(
        probe.SendToGroup(Bytes("hello"), cards.front().index, kLoopback, kMulticastGroup, kPort));
    ASSERT_TRUE(Readable(listener.fd()));
    EXPECT_EQ(DrainAll(listener), std::vector<std::string>{"hello"});
}

INSTANTIATE_TEST_SUITE_P(Holders, ListenerBesideHolder,
                         testing::Values(HolderCase{true, true}, HolderCase{false, false}));

// The Probe goes to the group out of the card; the device's unicast reply
// comes back to the socket's own port with its sender and the card it came on.
TEST(ProbeSocket, SendsToTheGroupAndReadsTheReplyWithSenderAndCard) {
    constexpr std::uint16_t kPort = 53703;
    test::GroupMember device(kPort);
    ProbeSocket probe(kRoom);
    ASSERT_EQ(probe.Open(), "");
    EXPECT_NE(probe.port(), 0);
    const CardIndex lo = if_nametoindex("lo");
    ASSERT_TRUE(probe.SendToGroup(Bytes("probe"), lo, kLoopback, kMulticastGroup, kPort));
    const auto asked = device.Wait();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->bytes, "probe");
    EXPECT_EQ(ntohs(asked->from.sin_port), probe.port());

    device.ReplyTo(asked->from, "match");
    ASSERT_TRUE(Readable(probe.fd()));
    std::vector<DrainedDatagram> seen;
    probe.Drain([&](std::span<const DrainedDatagram> datagrams) {
        seen.assign(datagrams.begin(), datagrams.end());
        return true;
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].source, kLoopback);
    EXPECT_EQ(seen[0].card, lo);
    EXPECT_EQ(seen[0].length, 5u);
}

TEST(ProbeSocket, SendsToOneAddress) {
    constexpr std::uint16_t kPort = 53704;
    test::GroupMember device(kPort);
    ProbeSocket probe(kRoom);
    ASSERT_EQ(probe.Open(), "");
    ASSERT_TRUE(probe.SendTo(Bytes("direct"), kLoopback, kPort));
    const auto asked = device.Wait();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->bytes, "direct");
}

// Loopback UDP carries at most 65,507 bytes, less than the cap: a datagram
// socket pair of the local family carries more, through the same drain.
TEST(DiscoveryDrain, ALongerDatagramThanTheCapIsSeenLongerAndCountedOversized) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    const UniqueFd reader(pair[0]), writer(pair[1]);
    const int buffer = 1 << 20;
    setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    for (const std::size_t size :
         {onvif::kMaxDiscoveryMessage, onvif::kMaxDiscoveryMessage + 1, std::size_t{100000}}) {
        const std::string bytes(size, '<');
        ASSERT_EQ(::send(writer.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(size));
    }
    DatagramDrain drain(kRoom);
    onvif::DiscoveryIntake intake(10);
    onvif::OnvifSearchCounts counts;
    std::vector<std::size_t> lengths;
    drain.Drain(reader.get(), [&](std::span<const DrainedDatagram> datagrams) {
        for (const DrainedDatagram& datagram : datagrams) {
            lengths.push_back(datagram.length);
            intake.Take(datagram, std::chrono::milliseconds{0}, counts);
        }
        return true;
    });
    EXPECT_EQ(lengths, (std::vector<std::size_t>{onvif::kMaxDiscoveryMessage,
                                                 onvif::kMaxDiscoveryMessage + 1, 100000}));
    // The one at the cap is read (and is no XML); the two past it are not.
    EXPECT_EQ(counts.oversized, 2u);
    EXPECT_EQ(counts.malformed, 1u);
}

}  // namespace
}  // namespace velmora
