#include "onvif/onvif_search.h"

#include <net/if.h>
#include <netinet/in.h>

#include <map>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "discovery_replies.h"

namespace velmora::onvif {
namespace {

using std::chrono::milliseconds;
constexpr Ipv4Address kLoopback{127, 0, 0, 1};

class NoCredentials final : public CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>&, Answer answer) override { answer(std::nullopt); }
};

OnvifSearchTiming Timing(std::uint16_t probePort, std::vector<milliseconds> rounds,
                         std::uint16_t listenPort = 0) {
    OnvifSearchTiming timing;
    timing.probeRounds = std::move(rounds);
    timing.probePort = probePort;
    timing.listenPort = listenPort;
    timing.lateGrace = milliseconds{200};
    return timing;
}

// A search on loopback, with what it hands on.
struct Search {
    Search(OnvifSearchTiming timing)
        : search(LocalAddressSource::Fixed({kLoopback}), credentials, std::move(timing)) {
        QObject::connect(&search, &OnvifSearch::described, &search,
                         [this](const OnvifSighting& sighting) { sightings.push_back(sighting); });
    }
    NoCredentials credentials;
    OnvifSearch search;
    std::vector<OnvifSighting> sightings;
};

// Every copy the device hears until the search is idle, by MessageID.
std::map<std::string, int> ProbesUntilIdle(test::GroupMember& device, OnvifSearch& search) {
    QSignalSpy idle(&search, &OnvifSearch::idle);
    std::map<std::string, int> copies;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            while (const auto probe = device.Take()) {
                ++copies[test::MessageIdOf(probe->bytes)];
            }
            return idle.count() > 0;
        },
        10000));
    return copies;
}

TEST(OnvifSearch, EachRoundIsOneFreshMessageIdSentWithTheRepeats) {
    constexpr std::uint16_t kPort = 53705;
    test::GroupMember device(kPort);
    Search search(Timing(kPort, {milliseconds{0}, milliseconds{300}}));
    ASSERT_EQ(search.search.Start(), "");
    const std::map<std::string, int> copies = ProbesUntilIdle(device, search.search);
    ASSERT_EQ(copies.size(), 2u);
    for (const auto& [id, count] : copies) {
        EXPECT_FALSE(id.empty()) << "a Probe without a MessageID";
        EXPECT_EQ(count, 5) << id;
        EXPECT_EQ(id[23], '4') << id << " is not a random (version 4) UUID";
    }
}

// Devices repeat their reply; each device is described once, with what its
// match said and where it came from. A match to another client's Probe is
// dropped and counted.
TEST(OnvifSearch, AMatchRepeatedThriceIsDescribedOnceAndAForeignOneCounted) {
    constexpr std::uint16_t kPort = 53706;
    test::GroupMember device(kPort);
    Search search(Timing(kPort, {milliseconds{0}}));
    ASSERT_EQ(search.search.Start(), "");
    const auto probe = device.Wait();
    ASSERT_TRUE(probe);
    const std::string id = test::MessageIdOf(probe->bytes);
    const std::string endpoint = "urn:uuid:6a1f0c2e-11aa-4b7e-8d2c-0f1e2d3c4b5a";
    for (int copy = 0; copy < 3; ++copy) {
        device.ReplyTo(probe->from, test::ProbeMatches(id, endpoint));
    }
    device.ReplyTo(probe->from, test::ProbeMatches("urn:uuid:ffffffff-0000-4000-8000-000000000000",
                                                   "urn:uuid:another"));
    QSignalSpy idle(&search.search, &OnvifSearch::idle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.count() > 0; }, 10000));

    ASSERT_EQ(search.sightings.size(), 1u);
    const OnvifSighting& sighting = search.sightings.front();
    EXPECT_EQ(sighting.facts.endpoint, endpoint);
    EXPECT_EQ(sighting.facts.xaddrs,
              std::vector<std::string>{"http://127.0.0.1:8080/onvif/device_service"});
    EXPECT_EQ(sighting.facts.scopeName, "Front door");
    EXPECT_EQ(sighting.facts.scopeHardware, "DS-2CD");
    EXPECT_EQ(sighting.facts.scopeLocation, "Gate");
    EXPECT_EQ(sighting.facts.metadataVersion, 7u);
    EXPECT_EQ(sighting.source, kLoopback);
    EXPECT_EQ(sighting.card, if_nametoindex("lo"));
    EXPECT_EQ(sighting.round, 0u);
    EXPECT_EQ(search.search.counts().foreign, 1u);
    EXPECT_EQ(search.search.counts().described, 1u);
}

struct DropCase {
    const char* name;
    std::string bytes;
    std::size_t OnvifSearchCounts::*counter;
};

class OnvifSearchDrops : public testing::TestWithParam<DropCase> {};

TEST_P(OnvifSearchDrops, AreCountedByReasonAndNeverDescribed) {
    constexpr std::uint16_t kPort = 53707;
    test::GroupMember device(kPort);
    Search search(Timing(kPort, {milliseconds{0}}));
    ASSERT_EQ(search.search.Start(), "");
    const auto probe = device.Wait();
    ASSERT_TRUE(probe);
    std::string bytes = GetParam().bytes;
    if (const auto at = bytes.find("{id}"); at != std::string::npos) {
        bytes.replace(at, 4, test::MessageIdOf(probe->bytes));
    }
    device.ReplyTo(probe->from, bytes);
    const OnvifSearchCounts& counts = search.search.counts();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts.*GetParam().counter == 1; }, 5000));
    search.search.Stop();
    EXPECT_TRUE(search.sightings.empty());
    EXPECT_EQ(counts.oversized + counts.doctype + counts.malformed + counts.foreign, 1u);
}

const std::string kMatch =
    test::ProbeMatches("{id}", "urn:uuid:6a1f0c2e-11aa-4b7e-8d2c-0f1e2d3c4b5a");

INSTANTIATE_TEST_SUITE_P(
    Replies, OnvifSearchDrops,
    testing::Values(
        DropCase{"cut_short", kMatch.substr(0, kMatch.size() / 2), &OnvifSearchCounts::malformed},
        DropCase{"not_xml", "\x01\x02 not xml", &OnvifSearchCounts::malformed},
        DropCase{"doctype",
                 R"(<?xml version="1.0"?><!DOCTYPE s:Envelope [<!ENTITY a "aaaaaaaa">]>)" +
                     kMatch.substr(kMatch.find("<s:Envelope")),
                 &OnvifSearchCounts::doctype},
        DropCase{"soap_but_not_discovery", test::Envelope("Resolve", "", "<d:Resolve/>"),
                 &OnvifSearchCounts::foreign}),
    [](const testing::TestParamInfo<DropCase>& drop) { return std::string(drop.param.name); });

// A Hello is a hint: a device not known yet is asked by one more round of
// Probes; a Bye is handed on for the caller to confirm.
TEST(OnvifSearch, AHelloOfANewDeviceBringsAnotherRoundAndAByeIsHandedOn) {
    constexpr std::uint16_t kPort = 53708;
    constexpr std::uint16_t kListen = 53709;
    test::GroupMember device(kPort);
    Search search(Timing(kPort, {milliseconds{0}}, kListen));
    QSignalSpy byes(&search.search, &OnvifSearch::byeHeard);
    ASSERT_EQ(search.search.Start(), "");
    EXPECT_EQ(search.search.counts().listenerNote, "");
    const auto first = device.Wait();
    ASSERT_TRUE(first);
    const std::string firstId = test::MessageIdOf(first->bytes);

    device.Announce(test::Hello("urn:uuid:new-device"), kListen);
    device.Announce(test::Bye("urn:uuid:gone-device"), kListen);
    std::string secondId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (const auto probe = device.Take()) {
                if (const std::string id = test::MessageIdOf(probe->bytes); id != firstId) {
                    secondId = id;
                }
            }
            return !secondId.empty() && byes.count() == 1;
        },
        5000));
    EXPECT_EQ(byes.front().front().toString(), QStringLiteral("urn:uuid:gone-device"));
    EXPECT_EQ(search.search.counts().hellos, 1u);
    EXPECT_EQ(search.search.counts().byes, 1u);
}

TEST(OnvifSearch, AFloodOfEndpointsIsBoundedAndCountedPastTheLimit) {
    constexpr std::uint16_t kPort = 53710;
    test::GroupMember device(kPort);
    OnvifSearchTiming timing = Timing(kPort, {milliseconds{0}});
    timing.maxEndpoints = 2;
    Search search(timing);
    ASSERT_EQ(search.search.Start(), "");
    const auto probe = device.Wait();
    ASSERT_TRUE(probe);
    const std::string id = test::MessageIdOf(probe->bytes);
    for (const char* endpoint : {"urn:uuid:one", "urn:uuid:two", "urn:uuid:three"}) {
        device.ReplyTo(probe->from, test::ProbeMatches(id, endpoint));
    }
    QSignalSpy idle(&search.search, &OnvifSearch::idle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.count() > 0; }, 10000));
    EXPECT_EQ(search.sightings.size(), 2u);
    EXPECT_EQ(search.search.counts().pastLimit, 1u);
}

TEST(OnvifSearch, StopClosesTheSocketsAndEndsTheRounds) {
    constexpr std::uint16_t kPort = 53711;
    test::GroupMember device(kPort);
    Search search(Timing(kPort, {milliseconds{0}, milliseconds{100}}));
    QSignalSpy idle(&search.search, &OnvifSearch::idle);
    ASSERT_EQ(search.search.Start(), "");
    const auto probe = device.Wait();
    ASSERT_TRUE(probe);
    search.search.Stop();
    EXPECT_FALSE(search.search.running());
    // The port is free again: its socket is closed, not just unread.
    const UniqueFd taker(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in same = probe->from;
    same.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(::bind(taker.get(), reinterpret_cast<const sockaddr*>(&same), sizeof same), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(search.sightings.empty());
    EXPECT_EQ(idle.count(), 0);
}

}  // namespace
}  // namespace velmora::onvif
