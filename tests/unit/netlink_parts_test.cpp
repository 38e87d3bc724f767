// The rtnetlink dump reader on canned datagrams, as the kernel lays them out:
// a dump in several parts, answers to another request, the kernel's refusal,
// cut messages and overrunning attributes, and one neighbour entry.
#include "net/netlink_parts.h"

#include <linux/neighbour.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/neighbour_table.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using How = NetlinkDumpEnd::How;

constexpr std::uint32_t kSequence = 1;
constexpr std::uint16_t kLinkMessage = RTM_NEWLINK;

template <typename T>
void Append(Bytes& bytes, const T& value) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), start, start + sizeof value);
}

void Pad(Bytes& bytes) {
    bytes.resize(NetlinkAlign(bytes.size()), 0);
}

// One attribute, padded to its 4-byte boundary.
Bytes Attribute(std::uint16_t type, const Bytes& data) {
    Bytes bytes;
    Append(bytes, rtattr{static_cast<unsigned short>(sizeof(rtattr) + data.size()), type});
    bytes.insert(bytes.end(), data.begin(), data.end());
    Pad(bytes);
    return bytes;
}

// One message of `type` and `sequence` around `payload`, padded.
Bytes Message(std::uint16_t type, std::uint32_t sequence, const Bytes& payload) {
    Bytes bytes;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof(nlmsghdr) + payload.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = sequence;
    Append(bytes, header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    Pad(bytes);
    return bytes;
}

Bytes Done(std::uint32_t sequence = kSequence) {
    Bytes payload;
    Append(payload, std::int32_t{0});
    return Message(NLMSG_DONE, sequence, payload);
}

Bytes Error(int error) {
    Bytes payload;
    nlmsgerr refusal{};
    refusal.error = -error;
    Append(payload, refusal);
    return Message(NLMSG_ERROR, kSequence, payload);
}

// A link message whose payload is just its name (the test's own marker).
Bytes Link(const std::string& name, std::uint32_t sequence = kSequence) {
    return Message(kLinkMessage, sequence, Bytes(name.begin(), name.end()));
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Feeds the datagrams to the reader in turn, as DumpNetlink does, until one
// ends the dump; nothing when none did.
struct Reading {
    std::optional<NetlinkDumpEnd> end;
    std::vector<std::string> visited;
    std::size_t datagramsRead = 0;
};

Reading Read(const std::vector<Bytes>& datagrams, bool readable = true) {
    Reading reading;
    auto visit = [&](NetlinkBytes payload) {
        reading.visited.emplace_back(payload.begin(), payload.end());
        return readable;
    };
    for (const Bytes& datagram : datagrams) {
        ++reading.datagramsRead;
        reading.end = ReadNetlinkDumpPart(NetlinkBytes(datagram), kSequence, kLinkMessage, visit);
        if (reading.end) {
            break;
        }
    }
    return reading;
}

TEST(NetlinkDump, VisitsEveryPartOfAMultiPartDumpUntilDone) {
    const Reading reading =
        Read({Join({Link("lo"), Link("eth0")}), Link("veth1"), Join({Link("br0"), Done()})});
    ASSERT_TRUE(reading.end);
    EXPECT_EQ(reading.end->how, How::kDone);
    EXPECT_EQ(reading.visited, (std::vector<std::string>{"lo", "eth0", "veth1", "br0"}));
}

TEST(NetlinkDump, GoesOnWaitingWhileNoPartSaysDone) {
    const Reading reading = Read({Link("lo"), Link("eth0")});
    EXPECT_FALSE(reading.end);
    EXPECT_EQ(reading.visited.size(), 2u);
}

TEST(NetlinkDump, PassesOverMessagesOfAnotherSequenceAndWhatFollowsTheEnd) {
    // Another request's answer and its end, then ours; after our end, nothing.
    const Reading reading =
        Read({Join({Link("theirs", kSequence + 1), Done(kSequence + 1), Link("ours")}),
              Join({Done(), Link("late")})});
    ASSERT_TRUE(reading.end);
    EXPECT_EQ(reading.end->how, How::kDone);
    EXPECT_EQ(reading.datagramsRead, 2u);
    EXPECT_EQ(reading.visited, std::vector<std::string>{"ours"});
}

TEST(NetlinkDump, TheKernelsRefusalEndsTheDumpWithItsErrno) {
    const Reading reading = Read({Join({Link("lo"), Error(EPERM), Link("eth0")})});
    ASSERT_TRUE(reading.end);
    EXPECT_EQ(reading.end->how, How::kRefused);
    EXPECT_EQ(reading.end->error, EPERM);
    EXPECT_EQ(reading.visited, std::vector<std::string>{"lo"});
}

TEST(NetlinkDump, ARefusalTooShortToSayWhyHasNoErrno) {
    const Reading reading = Read({Message(NLMSG_ERROR, kSequence, Bytes(2, 0))});
    ASSERT_TRUE(reading.end);
    EXPECT_EQ(reading.end->how, How::kRefused);
    EXPECT_EQ(reading.end->error, 0);
}

TEST(NetlinkDump, AMessageItsVisitCannotReadIsMalformed) {
    const Reading reading = Read({Join({Link("lo"), Link("eth0"), Done()})}, false);
    ASSERT_TRUE(reading.end);
    EXPECT_EQ(reading.end->how, How::kMalformed);
    EXPECT_EQ(reading.visited.size(), 1u);
}

TEST(NetlinkDump, ACutMessageIsMalformed) {
    const Bytes link = Link("eth0");
    Bytes tooLong = Link("eth0");
    tooLong[0] = static_cast<std::uint8_t>(tooLong[0] + 8);  // nlmsg_len past the datagram
    Bytes tooShort = Link("eth0");
    tooShort[0] = sizeof(nlmsghdr) - 1;  // nlmsg_len inside its own header
    const struct {
        const char* name;
        Bytes datagram;
    } cases[] = {
        {"cut in its payload", Bytes(link.begin(), link.end() - 4)},
        {"cut in its header", Join({Link("lo"), Bytes(link.begin(), link.begin() + 8)})},
        {"length past the datagram", tooLong},
        {"length shorter than a header", tooShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = Read({c.datagram});
        ASSERT_TRUE(reading.end);
        EXPECT_EQ(reading.end->how, How::kMalformed);
    }
}

TEST(NetlinkAttributes, VisitsEachAttributeAndRefusesOneThatOverruns) {
    const Bytes name = Attribute(IFLA_IFNAME, {'l', 'o', 0});
    const Bytes mtu = Attribute(IFLA_MTU, {0x00, 0x00, 0x01, 0x00});
    struct Case {
        const char* name;
        Bytes bytes;
        bool whole;
        std::size_t visited;
    };
    Bytes overrun = Join({name, mtu});
    overrun[name.size()] = static_cast<std::uint8_t>(overrun[name.size()] + 4);  // mtu's rta_len
    Bytes tooShort = Join({name, mtu});
    tooShort[name.size()] = sizeof(rtattr) - 1;
    const Case cases[] = {
        {"two whole", Join({name, mtu}), true, 2},
        {"none", {}, true, 0},
        {"the second overruns", overrun, false, 1},
        {"a length inside its own header", tooShort, false, 1},
        {"a cut header after the first", Join({name, Bytes(2, 0)}), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t visited = 0;
        EXPECT_EQ(ForEachNetlinkAttribute(NetlinkBytes(c.bytes),
                                          [&](unsigned, NetlinkBytes) { ++visited; }),
                  c.whole);
        EXPECT_EQ(visited, c.visited);
    }
}

// An RTM_NEWNEIGH payload: the ndmsg, then the given attributes.
Bytes Neighbour(std::uint16_t state, const Bytes& attributes) {
    Bytes payload;
    ndmsg message{};
    message.ndm_family = AF_INET;
    message.ndm_state = state;
    Append(payload, message);
    Pad(payload);
    payload.insert(payload.end(), attributes.begin(), attributes.end());
    return payload;
}

TEST(ReadNeighbour, ReadsTheAddressTheLinkLayerAddressAndWhenItWasConfirmed) {
    nda_cacheinfo cache{};
    cache.ndm_confirmed = 7;
    Bytes cacheBytes;
    Append(cacheBytes, cache);
    const Bytes payload =
        Neighbour(NUD_REACHABLE, Join({Attribute(NDA_DST, {10, 0, 2, 15}),
                                       Attribute(NDA_LLADDR, {2, 0x11, 0x22, 0x33, 0x44, 0x55}),
                                       Attribute(NDA_CACHEINFO, cacheBytes)}));
    const auto entry = ReadNeighbour(NetlinkBytes(payload), 10);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->address, (Ipv4Address{10, 0, 2, 15}));
    EXPECT_EQ(entry->mac, (MacAddress{2, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(entry->confirmedAgoMs, 70u);
    EXPECT_FALSE(entry->failed);
    EXPECT_FALSE(entry->incomplete);
}

TEST(ReadNeighbour, LeavesOutAnEntryWithoutAnAddressOrWhoseAttributesOverrun) {
    const Bytes mac = Attribute(NDA_LLADDR, {2, 0x11, 0x22, 0x33, 0x44, 0x55});
    Bytes overrun = Join({Attribute(NDA_DST, {10, 0, 2, 15}), mac});
    overrun.resize(overrun.size() - 4);  // the link-layer address cut short
    const Bytes noAddress = Neighbour(NUD_REACHABLE, mac);
    const Bytes cut = Neighbour(NUD_REACHABLE, overrun);
    EXPECT_FALSE(ReadNeighbour(NetlinkBytes(noAddress), 10));
    EXPECT_FALSE(ReadNeighbour(NetlinkBytes(cut), 10))
        << "read in part, the entry would show no reply from 10.0.2.15";
    EXPECT_FALSE(ReadNeighbour(NetlinkBytes(Bytes(sizeof(ndmsg) - 1, 0)), 10));
}

}  // namespace
}  // namespace velmora
