// OnvifSearch as a watch runs it, against a device on loopback: rounds only
// when asked, known devices present without a call, Hello and Bye as hints.
#include <map>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "cameras/camera_watch.h"
#include "discovery_replies.h"
#include "onvif/endpoint_cache.h"
#include "onvif/onvif_search.h"

namespace velmora::onvif {
namespace {

using std::chrono::milliseconds;
constexpr Ipv4Address kLoopback{127, 0, 0, 1};
const std::string kEndpoint = "urn:uuid:6a1f0c2e-11aa-4b7e-8d2c-0f1e2d3c4b5a";

class NoLogins final : public CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>&, Answer answer) override { answer(std::nullopt); }
};

struct Watching {
    explicit Watching(std::uint16_t probePort, std::uint16_t listenPort = 0,
                      std::size_t maxEndpoints = 100)
        : search(LocalAddressSource::Fixed({kLoopback}), logins,
                 Timing(probePort, listenPort, maxEndpoints)),
          described(&search, &OnvifSearch::described),
          matched(&search, &OnvifSearch::matched) {}
    static OnvifSearchTiming Timing(std::uint16_t probePort, std::uint16_t listenPort,
                                    std::size_t maxEndpoints) {
        OnvifSearchTiming timing;
        timing.watching = true;
        timing.probePort = probePort;
        timing.listenPort = listenPort;
        timing.maxEndpoints = maxEndpoints;
        timing.lateGrace = milliseconds{100};
        return timing;
    }
    NoLogins logins;
    OnvifSearch search;
    QSignalSpy described, matched;
};

// The next Probe the device hears whose MessageID is not one of `known`.
std::optional<test::GroupMember::Datagram> NextRound(test::GroupMember& device,
                                                     std::vector<std::string>& known) {
    std::optional<test::GroupMember::Datagram> fresh;
    (void)QTest::qWaitFor(
        [&] {
            while (auto probe = device.Take()) {
                const std::string id = test::MessageIdOf(probe->bytes);
                if (std::find(known.begin(), known.end(), id) == known.end()) {
                    known.push_back(id);
                    fresh = std::move(probe);
                    return true;
                }
            }
            return false;
        },
        5000);
    return fresh;
}

std::string WithVersion(std::string match, int version) {
    const std::string was = "<d:MetadataVersion>7<";
    match.replace(match.find(was), was.size(),
                  "<d:MetadataVersion>" + std::to_string(version) + "<");
    return match;
}

TEST(OnvifWatchSearch, StartSendsNoRoundAndProbeNowSendsOneWithItsRepeats) {
    constexpr std::uint16_t kPort = 53720;
    test::GroupMember device(kPort);
    Watching watching(kPort);
    ASSERT_EQ(watching.search.Start(), "");
    watching.search.ProbeNow();
    QSignalSpy idle(&watching.search, &OnvifSearch::idle);
    std::map<std::string, int> copies;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (const auto probe = device.Take()) {
                ++copies[test::MessageIdOf(probe->bytes)];
            }
            return idle.count() > 0;
        },
        10000));
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies.begin()->second, 5);
}

// Each later round's match of a described device is a presence with the
// facts already known; a new metadata version is described again.
TEST(OnvifWatchSearch, AKnownDeviceIsPresentWithoutACallUntilItsMetadataChanges) {
    constexpr std::uint16_t kPort = 53721;
    test::GroupMember device(kPort);
    Watching watching(kPort);
    ASSERT_EQ(watching.search.Start(), "");
    std::vector<std::string> rounds;
    const auto answerRound = [&](int version, int copies) {
        watching.search.ProbeNow();
        const auto probe = NextRound(device, rounds);
        ASSERT_TRUE(probe);
        for (int copy = 0; copy < copies; ++copy) {
            device.ReplyTo(probe->from,
                           WithVersion(test::ProbeMatches(rounds.back(), kEndpoint), version));
        }
    };
    answerRound(7, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching.described.count() == 1; }, 10000));
    answerRound(7, 3);  // the reply's repeats: one presence
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching.matched.count() == 1; }, 5000));
    answerRound(8, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching.described.count() == 2; }, 10000));
    EXPECT_EQ(watching.matched.count(), 1);
    const auto present = watching.matched.front().front().value<OnvifSighting>();
    EXPECT_EQ(present.facts.endpoint, kEndpoint);
    EXPECT_EQ(present.facts.metadataVersion, 7U);
    EXPECT_EQ(present.source, kLoopback);
    EXPECT_EQ(watching.search.counts().described, 2U);
}

// Anyone on the link may send a Bye: it brings a Probe, and the device stays
// present until the watch's own silence says otherwise.
TEST(OnvifWatchSearch, AByeAloneRemovesNothingAndBringsAProbe) {
    constexpr std::uint16_t kPort = 53722;
    constexpr std::uint16_t kListen = 53723;
    constexpr milliseconds kLeftAfter{10'000};
    test::GroupMember device(kPort);
    Watching watching(kPort, kListen);
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    QObject::connect(
        &watching.search, &OnvifSearch::described, &watching.search,
        [&](const OnvifSighting& seen) { watch.TakeOnvif(seen, milliseconds{0}, events); });
    QSignalSpy byes(&watching.search, &OnvifSearch::byeHeard);
    ASSERT_EQ(watching.search.Start(), "");
    std::vector<std::string> rounds;
    watching.search.ProbeNow();
    const auto first = NextRound(device, rounds);
    ASSERT_TRUE(first);
    device.ReplyTo(first->from, test::ProbeMatches(rounds.back(), kEndpoint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching.described.count() == 1; }, 10000));
    ASSERT_EQ(watch.present(), 1U);

    device.Announce(test::Bye(kEndpoint), kListen);
    const auto confirming = NextRound(device, rounds);
    ASSERT_TRUE(confirming) << "a Bye brings a round of its own";
    EXPECT_EQ(byes.count(), 1);
    events.clear();
    watch.Sweep(kLeftAfter - milliseconds{1}, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(watch.present(), 1U);
    EXPECT_EQ(watching.search.cached(), 1U);
}

// Without a round asked for, a Hello or a Bye brings one: what either says is
// only believed from a match to it.
TEST(OnvifWatchSearch, AHelloOrAByeBringsARoundOfItsOwn) {
    constexpr std::uint16_t kPort = 53725;
    constexpr std::uint16_t kListen = 53726;
    for (const std::string& hint : {test::Hello("urn:uuid:new-device"), test::Bye(kEndpoint)}) {
        test::GroupMember device(kPort);
        Watching watching(kPort, kListen);
        ASSERT_EQ(watching.search.Start(), "");
        std::vector<std::string> rounds;
        device.Announce(hint, kListen);
        EXPECT_TRUE(NextRound(device, rounds)) << hint;
        EXPECT_EQ(watching.described.count(), 0);
    }
}

TEST(OnvifWatchSearch, NewEndpointsPastTheLimitAreCountedAndSilentOnesForgotten) {
    constexpr std::uint16_t kPort = 53724;
    test::GroupMember device(kPort);
    OnvifSearchTiming timing = Watching::Timing(kPort, 0, 2);
    timing.forgetAfter = milliseconds{300};
    NoLogins logins;
    OnvifSearch search(LocalAddressSource::Fixed({kLoopback}), logins, timing);
    ASSERT_EQ(search.Start(), "");
    std::vector<std::string> rounds;
    search.ProbeNow();
    const auto probe = NextRound(device, rounds);
    ASSERT_TRUE(probe);
    for (const char* endpoint : {"urn:uuid:one", "urn:uuid:two", "urn:uuid:three"}) {
        device.ReplyTo(probe->from, test::ProbeMatches(rounds.back(), endpoint));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.counts().described == 2; }, 10000));
    EXPECT_EQ(search.counts().pastLimit, 1U);
    EXPECT_EQ(search.cached(), 2U);
    // No match for longer than forgetAfter: the next round drops their facts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            search.ProbeNow();
            return search.cached() == 0;
        },
        5000));
}

struct CacheStep {
    const char* what;
    Ipv4Address source;
    std::uint32_t version;
    std::uint64_t round;
    bool describedBefore;  // the description of the earlier match ended first
    MatchVerdict verdict;
};

TEST(EndpointCache, EachMatchIsJudgedByWhatChangedSinceTheLast) {
    constexpr Ipv4Address kMoved{127, 0, 0, 2};
    const CacheStep steps[] = {
        {"new", kLoopback, 7, 1, false, MatchVerdict::kDescribe},
        {"while being described", kLoopback, 7, 1, false, MatchVerdict::kWaiting},
        {"next round", kLoopback, 7, 2, true, MatchVerdict::kPresent},
        {"its repeat", kLoopback, 7, 2, true, MatchVerdict::kRepeat},
        {"moved", kMoved, 7, 3, true, MatchVerdict::kDescribe},
        {"moved, next round", kMoved, 7, 4, true, MatchVerdict::kPresent},
        {"new metadata", kMoved, 8, 5, true, MatchVerdict::kDescribe},
        {"after it", kMoved, 8, 6, true, MatchVerdict::kPresent},
    };
    EndpointCache cache(1);
    OnvifSighting last;
    for (const CacheStep& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.describedBefore) {
            last.facts.maker = "Maker";
            cache.Keep(last);
        }
        OnvifSighting found;
        found.facts.endpoint = kEndpoint;
        found.facts.metadataVersion = step.version;
        found.source = step.source;
        found.round = step.round;
        EXPECT_EQ(cache.Match(found), step.verdict);
        if (step.verdict == MatchVerdict::kPresent) {
            EXPECT_EQ(found.facts.maker, "Maker") << "the cached facts stand for it";
        }
        last = found;
    }
    OnvifSighting other;
    other.facts.endpoint = "urn:uuid:other";
    EXPECT_EQ(cache.Match(other), MatchVerdict::kPastLimit);
    EXPECT_EQ(cache.size(), 1U);
}

}  // namespace
}  // namespace velmora::onvif
