// The watch's events, with its clock stepped: what each answer, or a silence,
// makes of a site.
#include "cameras/camera_watch.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/address_text.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;
using test::SampleAnswer;

constexpr milliseconds kLeftAfter{1000};
constexpr MacAddress kA = {2, 0, 0, 0, 0, 1};
constexpr MacAddress kB = {2, 0, 0, 0, 0, 2};
constexpr Ipv4Address kIpA = {192, 168, 1, 10};
constexpr Ipv4Address kIpB = {192, 168, 1, 11};

SearchPacket Answer(const MacAddress& mac, const Ipv4Address& ip, std::uint32_t runTime = 100) {
    return SampleAnswer(mac).ip(ip).version("4.1.9").runTime(runTime);
}

// "appeared 02:00:00:00:00:01", "conflict 02:00:00:00:00:01 same_ip", ...
std::vector<std::string> Texts(const std::vector<WatchEvent>& events) {
    std::vector<std::string> texts;
    for (const WatchEvent& event : events) {
        std::string text = std::string(WatchEventName(event.kind)) + " " + FormatMacText(event.mac);
        if (!event.flag.empty()) {
            text += " " + std::string(event.flag);
        }
        for (const WatchFieldChange& change : event.changes) {
            text += " " + std::string(change.key) + " " + change.before + "->" + change.after;
        }
        texts.push_back(text);
    }
    return texts;
}

class CameraWatchTest : public ::testing::Test {
  protected:
    std::vector<std::string> Take(const SearchPacket& answer, milliseconds at) {
        std::vector<WatchEvent> events;
        m_watch.TakeAnswer(answer, 0, at, events);
        m_last = events;
        return Texts(events);
    }
    std::vector<std::string> Sweep(milliseconds at) {
        std::vector<WatchEvent> events;
        m_watch.Sweep(at, events);
        m_last = events;
        return Texts(events);
    }

    CameraWatch m_watch{kLeftAfter};
    std::vector<WatchEvent> m_last;
};

using Events = std::vector<std::string>;

TEST_F(CameraWatchTest, ACameraAppearsOnceAndRepeatsSayNothing) {
    EXPECT_EQ(Take(Answer(kA, kIpA, 100), milliseconds(0)), Events{"appeared 02:00:00:00:00:01"});
    EXPECT_EQ(m_last[0].texts[static_cast<std::size_t>(CameraColumn::kIp)], "192.168.1.10");
    // A new tag and a run time that counts on as it should are no change.
    for (int second = 1; second <= 5; ++second) {
        SearchPacket repeat = Answer(kA, kIpA, 100 + static_cast<std::uint32_t>(second));
        repeat.setTag(static_cast<std::uint32_t>(second));
        EXPECT_EQ(Take(repeat, milliseconds(second * 900)), Events{}) << second;
        EXPECT_EQ(Sweep(milliseconds(second * 900 + 500)), Events{}) << second;
    }
    EXPECT_EQ(m_watch.seen(), 1U);
    EXPECT_EQ(m_watch.present(), 1U);
}

TEST_F(CameraWatchTest, AChangeNamesEachFieldBeforeAndAfter) {
    Take(Answer(kA, kIpA), milliseconds(0));
    SearchPacket changed = SampleAnswer(kA).ip(kIpB).version("4.1.10").runTime(101);
    EXPECT_EQ(Take(changed, milliseconds(1000)),
              Events{"changed 02:00:00:00:00:01 ip 192.168.1.10->192.168.1.11 "
                     "version_text 4.1.9->4.1.10"});
    // The next answer compares with the latest, not the first.
    EXPECT_EQ(Take(changed, milliseconds(1500)), Events{});
}

TEST_F(CameraWatchTest, SilenceShorterThanLeftAfterNeverLeaves) {
    Take(Answer(kA, kIpA), milliseconds(0));
    EXPECT_EQ(Sweep(milliseconds(999)), Events{});
    Take(Answer(kA, kIpA, 100), milliseconds(999));
    EXPECT_EQ(Sweep(milliseconds(1998)), Events{});
    EXPECT_EQ(Sweep(milliseconds(1999)), Events{"left 02:00:00:00:00:01"});
    EXPECT_EQ(m_last[0].silent, milliseconds(1000));
    EXPECT_EQ(Sweep(milliseconds(5000)), Events{}) << "left is said once";
    EXPECT_EQ(m_watch.present(), 0U);
}

TEST_F(CameraWatchTest, BackSaysHowLongItWasGoneAndWhetherItRestarted) {
    struct Case {
        const char* name;
        std::uint32_t runTimeBack;  // it left with 100 at 0 ms, back at 5000 ms
        std::optional<bool> restarted;
        bool shortAnswer;
    };
    const Case cases[] = {
        {"counted on", 105, false, false},
        {"from zero", 3, true, false},
        {"no run time sent", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraWatch watch(kLeftAfter);
        std::vector<WatchEvent> events;
        watch.TakeAnswer(Answer(kA, kIpA, 100), 0, milliseconds(0), events);
        watch.Sweep(milliseconds(2000), events);
        events.clear();
        SearchPacket back = Answer(kA, kIpA, c.runTimeBack);
        if (c.shortAnswer) {
            back = *SearchPacket::FromDatagram(std::span(back.bytes()).first(kShortPacketSize));
        }
        watch.TakeAnswer(back, 0, milliseconds(5000), events);
        ASSERT_EQ(Texts(events), Events{"back 02:00:00:00:00:01"});
        EXPECT_EQ(events[0].silent, milliseconds(5000));
        EXPECT_EQ(events[0].restarted, c.restarted);
    }
}

TEST_F(CameraWatchTest, ARestartWithoutLeavingIsAChangeOfRunTime) {
    Take(Answer(kA, kIpA, 100), milliseconds(0));
    EXPECT_EQ(Take(Answer(kA, kIpA, 0), milliseconds(500)),
              Events{"changed 02:00:00:00:00:01 run_time_s 100->0"});
}

TEST_F(CameraWatchTest, TwoCamerasOnOneAddressConflictUntilOneMovesOrLeaves) {
    Take(Answer(kA, kIpA), milliseconds(0));
    EXPECT_EQ(Take(Answer(kB, kIpA), milliseconds(10)),
              (Events{"appeared 02:00:00:00:00:02", "conflict 02:00:00:00:00:02 same_ip",
                      "conflict 02:00:00:00:00:01 same_ip"}));
    ASSERT_EQ(m_last[1].with, std::vector<MacAddress>{kA});
    EXPECT_TRUE(m_last[0].flags.sameIp) << "the row of appeared carries its flags";
    // B moves away: both clear.
    EXPECT_EQ(Take(Answer(kB, kIpB), milliseconds(500)),
              (Events{"changed 02:00:00:00:00:02 ip 192.168.1.10->192.168.1.11",
                      "conflict_cleared 02:00:00:00:00:02 same_ip",
                      "conflict_cleared 02:00:00:00:00:01 same_ip"}));
    // B comes back to A's address, then A leaves: B's conflict goes with it.
    Take(Answer(kB, kIpA), milliseconds(600));
    Take(Answer(kB, kIpA), milliseconds(1500));
    EXPECT_EQ(Sweep(milliseconds(1550)),
              (Events{"left 02:00:00:00:00:01", "conflict_cleared 02:00:00:00:00:01 same_ip",
                      "conflict_cleared 02:00:00:00:00:02 same_ip"}));
}

TEST_F(CameraWatchTest, AnAddressOutsideItsCardsSubnetsIsAConflict) {
    std::vector<WatchEvent> events;
    LocalCards cards;
    cards.chosen.push_back({7, "card-a", {Ipv4Subnet{{192, 168, 1, 1}, {255, 255, 255, 0}}}});
    m_watch.SetLocalCards(cards, events);
    std::vector<WatchEvent> taken;
    m_watch.TakeAnswer(Answer(kA, {10, 0, 0, 5}), 7, milliseconds(0), taken);
    EXPECT_EQ(Texts(taken),
              (Events{"appeared 02:00:00:00:00:01", "conflict 02:00:00:00:00:01 other_subnet"}));
    EXPECT_EQ(m_watch.CardName(7), "card-a");
    taken.clear();
    m_watch.TakeAnswer(Answer(kA, kIpA), 7, milliseconds(100), taken);
    EXPECT_EQ(Texts(taken), (Events{"changed 02:00:00:00:00:01 ip 10.0.0.5->192.168.1.10",
                                    "conflict_cleared 02:00:00:00:00:01 other_subnet"}));
}

TEST_F(CameraWatchTest, ACameraHeardOnTwoCardsConflictsUntilOneFallsSilent) {
    std::vector<WatchEvent> events;
    m_watch.TakeAnswer(Answer(kA, kIpA), 1, milliseconds(0), events);
    events.clear();
    m_watch.TakeAnswer(Answer(kA, kIpA), 2, milliseconds(10), events);
    EXPECT_EQ(Texts(events), Events{"conflict 02:00:00:00:00:01 two_cards"});
    events.clear();
    m_watch.TakeAnswer(Answer(kA, kIpA), 1, milliseconds(900), events);
    m_watch.Sweep(milliseconds(1010), events);
    EXPECT_EQ(Texts(events), Events{"conflict_cleared 02:00:00:00:00:01 two_cards"});
}

// Two devices answering as one MAC from two addresses in the same rounds: one
// conflict, not a change with every answer of the one or the other.
TEST_F(CameraWatchTest, TwoDevicesOnOneMacAreOneConflictNotAStreamOfChanges) {
    constexpr Ipv4Address kFromA = {192, 168, 1, 10};
    constexpr Ipv4Address kFromB = {192, 168, 1, 99};
    const auto take = [this](const SearchPacket& answer, const Ipv4Address& from,
                             std::uint64_t round, milliseconds at) {
        std::vector<WatchEvent> events;
        m_watch.TakeAnswer({answer, at, 1, from, round}, events);
        m_last = events;
        return Texts(events);
    };
    EXPECT_EQ(take(Answer(kA, kIpA), kFromA, 1, milliseconds(0)),
              Events{"appeared 02:00:00:00:00:01"});
    EXPECT_EQ(take(Answer(kA, kIpB, 5000), kFromB, 1, milliseconds(5)),
              Events{"conflict 02:00:00:00:00:01 same_mac"});
    ASSERT_EQ(m_last.size(), 1U);
    EXPECT_EQ(m_last[0].sources, (std::vector<Ipv4Address>{kFromA, kFromB}));
    for (std::uint64_t round = 2; round < 20; ++round) {
        const milliseconds at(static_cast<int>(round) * 40);
        EXPECT_TRUE(take(Answer(kA, kIpA), kFromA, round, at).empty()) << round;
        EXPECT_TRUE(take(Answer(kA, kIpB, 5000), kFromB, round, at + milliseconds(1)).empty())
            << round;
    }
    // The second device falls silent: the first answers on, alone.
    take(Answer(kA, kIpA), kFromA, 30, milliseconds(1500));
    EXPECT_EQ(Sweep(milliseconds(1900)), Events{"conflict_cleared 02:00:00:00:00:01 same_mac"});

    // One camera that moved to a new address is no second device.
    CameraWatch moved{kLeftAfter};
    std::vector<WatchEvent> events;
    moved.TakeAnswer({Answer(kB, kIpA), milliseconds(0), 1, kFromA, 1}, events);
    moved.TakeAnswer({Answer(kB, kIpA), milliseconds(40), 1, kFromA, 2}, events);
    moved.TakeAnswer({Answer(kB, kIpB), milliseconds(80), 1, kFromB, 3}, events);
    EXPECT_EQ(Texts(events), (Events{"appeared 02:00:00:00:00:02",
                                     "changed 02:00:00:00:00:02 ip "
                                     "192.168.1.10->192.168.1.11"}));
}

// The n-th camera of a flood: each its own MAC, all on one address.
MacAddress FloodMac(std::uint32_t n) {
    return {0x0E,
            0,
            static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n),
            0};
}

TEST(CameraWatchLimits, PastTheCapNewMacsAreTurnedAwayAndSaidOnce) {
    CameraWatch watch(kLeftAfter, {3, milliseconds(60'000)});
    std::vector<WatchEvent> events;
    for (std::uint32_t n = 0; n < 3; ++n) {
        watch.TakeAnswer(Answer(FloodMac(n), {10, 0, 0, static_cast<std::uint8_t>(n)}), 0,
                         milliseconds(n), events);
    }
    events.clear();
    for (std::uint32_t n = 3; n < 50; ++n) {
        watch.TakeAnswer(Answer(FloodMac(n), kIpA), 0, milliseconds(10), events);
    }
    ASSERT_EQ(Texts(events), Events{"directory_full 0E:00:00:00:03:00"});
    EXPECT_EQ(events[0].limit, 3U);
    EXPECT_EQ(watch.turnedAway(), 47U);
    EXPECT_EQ(watch.tracked(), 3U);
    // The cameras already tracked are still followed.
    events.clear();
    watch.TakeAnswer(Answer(FloodMac(0), kIpB), 0, milliseconds(20), events);
    EXPECT_EQ(Texts(events), Events{"changed 0E:00:00:00:00:00 ip 10.0.0.0->192.168.1.11"});
}

TEST(CameraWatchLimits, ACameraGoneLongerThanForgetAfterIsForgottenAndAppearsAgain) {
    constexpr milliseconds kForgetAfter{5000};
    CameraWatch watch(kLeftAfter, {1, kForgetAfter});
    std::vector<WatchEvent> events;
    watch.TakeAnswer(Answer(kA, kIpA), 0, milliseconds(0), events);
    watch.Sweep(milliseconds(1000), events);  // left at 1 s
    watch.Sweep(milliseconds(5999), events);
    EXPECT_EQ(watch.tracked(), 1U) << "gone 4999 ms: still known";
    events.clear();
    watch.TakeAnswer(Answer(kB, kIpB), 0, milliseconds(5999), events);
    EXPECT_EQ(Texts(events), Events{"directory_full 02:00:00:00:00:02"}) << "A holds the place";
    watch.Sweep(milliseconds(6000), events);
    EXPECT_EQ(watch.tracked(), 0U);
    EXPECT_EQ(watch.forgotten(), 1U);
    events.clear();
    watch.TakeAnswer(Answer(kA, kIpA), 0, milliseconds(6100), events);
    ASSERT_EQ(Texts(events), Events{"appeared 02:00:00:00:00:01"}) << "not back: forgotten";
    EXPECT_EQ(events[0].texts[static_cast<std::size_t>(CameraColumn::kNumber)], "2")
        << "numbered as the second appearance";
    EXPECT_EQ(watch.seen(), 2U);
    // Full again after room was made: said again, once.
    events.clear();
    watch.TakeAnswer(Answer(kB, kIpB), 0, milliseconds(6200), events);
    watch.TakeAnswer(Answer(kB, kIpB), 0, milliseconds(6300), events);
    EXPECT_EQ(Texts(events), Events{"directory_full 02:00:00:00:00:02"});
}

// Forgetting one camera leaves the others found as themselves, wherever they
// were kept before.
TEST(CameraWatchLimits, TheCamerasLeftAfterAForgettingAreStillThemselves) {
    constexpr milliseconds kForgetAfter{5000};
    CameraWatch watch(kLeftAfter, {10, kForgetAfter});
    std::vector<WatchEvent> events;
    for (std::uint32_t n = 0; n < 5; ++n) {
        watch.TakeAnswer(Answer(FloodMac(n), {10, 0, 0, static_cast<std::uint8_t>(n)}, 100), 0,
                         milliseconds(0), events);
    }
    // The first and the third fall silent; the others keep answering.
    for (std::int64_t second = 1; second <= 7; ++second) {
        for (const std::uint32_t n : {1U, 3U, 4U}) {
            watch.TakeAnswer(Answer(FloodMac(n), {10, 0, 0, static_cast<std::uint8_t>(n)},
                                    100 + static_cast<std::uint32_t>(second)),
                             0, milliseconds(second * 1000), events);
        }
        watch.Sweep(milliseconds(second * 1000), events);
    }
    ASSERT_EQ(watch.forgotten(), 2U);
    ASSERT_EQ(watch.tracked(), 3U);
    events.clear();
    watch.TakeAnswer(Answer(FloodMac(4), {10, 0, 0, 4}, 108), 0, milliseconds(8000), events);
    watch.TakeAnswer(Answer(FloodMac(3), {10, 0, 0, 33}, 108), 0, milliseconds(8000), events);
    watch.TakeAnswer(Answer(FloodMac(2), {10, 0, 0, 2}, 9), 0, milliseconds(8000), events);
    EXPECT_EQ(Texts(events), (Events{"changed 0E:00:00:00:03:00 ip 10.0.0.3->10.0.0.33",
                                     "appeared 0E:00:00:00:02:00"}));
    EXPECT_EQ(watch.tracked(), 4U);
}

TEST(CameraWatchLimits, AConflictWithManyOthersNamesTenAndCountsThemAll) {
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    for (std::uint32_t n = 0; n < 40; ++n) {
        watch.TakeAnswer(Answer(FloodMac(n), kIpA), 0, milliseconds(0), events);
    }
    events.clear();
    watch.TakeAnswer(Answer(kA, kIpA), 0, milliseconds(1), events);
    ASSERT_EQ(Texts(events),
              (Events{"appeared 02:00:00:00:00:01", "conflict 02:00:00:00:00:01 same_ip"}))
        << "the others were in conflict already";
    const WatchEvent& conflict = events[1];
    EXPECT_EQ(conflict.withCount, 40U);
    ASSERT_EQ(conflict.with.size(), kConflictNamed);
    EXPECT_TRUE(std::is_sorted(conflict.with.begin(), conflict.with.end()));
    for (const MacAddress& mac : conflict.with) {
        EXPECT_EQ(mac[0], 0x0E) << "one of the others, never itself";
    }
}

TEST_F(CameraWatchTest, WhatTheIntakeRefusesIsNoCamera) {
    SearchPacket acknowledged = Answer(kA, kIpA);
    acknowledged.setOp(PKT_ACK);
    EXPECT_EQ(Take(acknowledged, milliseconds(0)), Events{});
    EXPECT_EQ(Take(SampleAnswer(kA).version("Ufi12"), milliseconds(0)), Events{});
    EXPECT_EQ(m_watch.seen(), 0U);
}

}  // namespace
}  // namespace velmora
