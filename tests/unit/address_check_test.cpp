#include "protocol/address_check.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const MacAddress kCameraA = {0x02, 0xC1, 0, 0, 0, 1};
const MacAddress kCameraB = {0x02, 0xC1, 0, 0, 0, 2};
const MacAddress kRecorder = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

AddressFinding InUse(Ipv4Address address, MacAddress holder) {
    return {address, AddressState::kInUse, holder, {}};
}

TEST(AddressCheck, TheProbeGoesOutOfACardThatResolvesAddressesOnTheSubnet) {
    CardLink wired{2,     "card-a", true, false,
                   false, true,     true, {{{10, 0, 2, 1}, {255, 255, 255, 0}}}};
    CardLink tunnel{4,    "vpn0", true,  false,
                    true, true,   false, {{{10, 0, 3, 1}, {255, 255, 255, 0}}}};
    CardLink loopback{1, "lo", true, true, false, false, true, {{{127, 0, 0, 1}, {255, 0, 0, 0}}}};
    CardLink down{5,     "eth9", false, false,
                  false, true,   true,  {{{10, 0, 4, 1}, {255, 255, 255, 0}}}};
    const std::vector<CardLink> links = {loopback, tunnel, wired, down};
    const struct {
        Ipv4Address address;
        const char* card;  // empty: none
    } cases[] = {
        {{10, 0, 2, 15}, "card-a"}, {{10, 0, 3, 15}, ""},  // NOARP: nothing to ask
        {{127, 0, 0, 9}, ""},                              // loopback
        {{10, 0, 4, 15}, ""},                              // down
        {{10, 0, 9, 15}, ""},                              // on no card's subnet
    };
    for (const auto& c : cases) {
        const auto card = ProbeCardFor(c.address, links);
        EXPECT_EQ(card ? card->name : std::string(), c.card);
    }
}

TEST(AddressCheck, ArpingsReplyNamesTheAnsweringLinkLayerAddress) {
    const std::string answered =
        "ARPING 198.18.0.50 from 0.0.0.0 card-a\n"
        "Unicast reply from 198.18.0.50 [02:11:22:33:44:55]  0.557ms\n"
        "Sent 1 probes (1 broadcast(s))\nReceived 1 response(s)\n";
    EXPECT_EQ(ArpingReplyFrom(answered, {198, 18, 0, 50}), kRecorder);
    EXPECT_EQ(ArpingReplyFrom(answered, {198, 18, 0, 5}), std::nullopt) << "another address";
    EXPECT_EQ(ArpingReplyFrom("ARPING 198.18.5.9 from 0.0.0.0 card-a\nSent 2 probes (2 "
                              "broadcast(s))\nReceived 0 response(s)\n",
                              {198, 18, 5, 9}),
              std::nullopt);
    EXPECT_EQ(ArpingReplyFrom("Unicast reply from 198.18.0.50 [garbage]", {198, 18, 0, 50}),
              std::nullopt);
}

TEST(AddressCheck, TheNeighbourTableCountsOnlyWhatWasConfirmedAfterTheProbeBegan) {
    const Ipv4Address address = {10, 0, 2, 15};
    const struct {
        const char* what;
        std::optional<NeighbourEntry> entry;
        std::uint64_t sinceProbeMs;
        AddressState state;
    } cases[] = {
        {"no entry", std::nullopt, 500, AddressState::kCannotTell},
        {"confirmed since", NeighbourEntry{address, kRecorder, false, 120}, 500,
         AddressState::kInUse},
        {"confirmed a clock tick before the nudge: the table's rounding",
         NeighbourEntry{address, kRecorder, false, 510}, 500, AddressState::kInUse},
        {"confirmed before: maybe a device that left",
         NeighbourEntry{address, kRecorder, false, 60000}, 500, AddressState::kCannotTell},
        {"asked, no answer", NeighbourEntry{address, std::nullopt, true, 0}, 500,
         AddressState::kFree},
        {"neither answered nor failed", NeighbourEntry{address, std::nullopt, false, 0}, 500,
         AddressState::kCannotTell},
        {"still asking, long enough", NeighbourEntry{address, std::nullopt, false, 0, true}, 500,
         AddressState::kFree},
        {"still asking, just asked", NeighbourEntry{address, std::nullopt, false, 0, true}, 20,
         AddressState::kCannotTell},
    };
    for (const auto& c : cases) {
        const AddressFinding finding = JudgeNeighbour(address, c.entry, c.sinceProbeMs);
        EXPECT_EQ(finding.state, c.state) << c.what;
        if (c.state == AddressState::kInUse) {
            EXPECT_EQ(finding.holder, kRecorder);
        }
    }
    EXPECT_EQ(CannotTellText({{10, 0, 9, 5}, AddressState::kCannotTell, {}, "no card"}),
              "10.0.9.5: cannot tell from this PC (no card)");
}

TEST(AddressCheck, AnotherDevicesAnswerIsAConflictButForAnAddressTheSameCommandFrees) {
    const Ipv4Address a = {10, 0, 2, 11};
    const Ipv4Address b = {10, 0, 2, 12};
    const Ipv4Address recorder = {10, 0, 2, 15};
    const Ipv4Address fresh = {10, 0, 2, 20};
    const std::vector<MacAddress> listed = {kCameraA, kCameraB};
    const std::vector<AddressFinding> findings = {InUse(a, kCameraA),
                                                  InUse(b, kCameraB),
                                                  InUse(recorder, kRecorder),
                                                  {fresh, AddressState::kFree, {}, {}}};
    // Two cameras swap their addresses: each answer is the other's, freed by the same plan.
    const std::vector<AddressMove> swap = {{kCameraA, a, b}, {kCameraB, b, a}};
    EXPECT_TRUE(FindConflicts(swap, findings, listed).empty());

    const std::vector<AddressMove> moves = {{kCameraA, a, recorder}, {kCameraB, b, a}};
    const auto conflicts = FindConflicts(moves, findings, listed);
    ASSERT_EQ(conflicts.size(), 1u) << "B takes what A leaves";
    EXPECT_EQ(conflicts[0].camera, kCameraA);
    EXPECT_EQ(conflicts[0].text, "10.0.2.15 is in use by 02:11:22:33:44:55, not a listed camera");

    // A listed camera that stays where it is keeps its address.
    const auto taken = FindConflicts(std::vector<AddressMove>{{kCameraA, a, b}}, findings, listed);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "10.0.2.12 is in use by 02:C1:00:00:00:02, a listed camera");

    // The camera's own answer, a free address and keeping an address are no conflict.
    const std::vector<AddressMove> harmless = {
        {kCameraA, b, a}, {kCameraB, b, fresh}, {kCameraB, recorder, recorder}};
    EXPECT_TRUE(FindConflicts(harmless, findings, listed).empty());
}

// On loopback or a subnet this PC is not on no probe can tell; the list can.
TEST(AddressCheck, AListedCamerasAddressIsNeverGivenUnlessTheSameCommandMovesItAway) {
    const Ipv4Address a = {127, 0, 10, 1};
    const Ipv4Address b = {127, 0, 10, 2};
    const Ipv4Address fresh = {127, 0, 10, 9};
    const std::vector<ListedAddress> listed = {{kCameraA, a}, {kCameraB, b}};
    struct Case {
        const char* name;
        std::vector<AddressMove> moves;
        std::vector<MacAddress> refused;
    };
    const Case cases[] = {
        {"onto another camera's address", {{kCameraA, a, b}}, {kCameraA}},
        {"that camera stays where it is", {{kCameraA, a, b}, {kCameraB, b, b}}, {kCameraA}},
        {"that camera moves away", {{kCameraA, a, b}, {kCameraB, b, fresh}}, {}},
        {"a swap", {{kCameraA, a, b}, {kCameraB, b, a}}, {}},
        {"a free address", {{kCameraA, a, fresh}}, {}},
        {"its own address", {{kCameraA, a, a}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<MacAddress> refused;
        for (const AddressConflict& conflict : ListedAddressConflicts(c.moves, listed)) {
            refused.push_back(conflict.camera);
        }
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    const auto conflicts =
        ListedAddressConflicts(std::vector<AddressMove>{{kCameraA, a, b}}, listed);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].text,
              "127.0.10.2 is already used by 02:C1:00:00:00:02, which is not in the plan");
}

}  // namespace
}  // namespace velmora
