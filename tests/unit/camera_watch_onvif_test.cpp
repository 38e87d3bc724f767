// The watch with ONVIF presences beside Velmora's records, its clock stepped:
// one camera per MAC, Velmora's record its own, ONVIF only keeping it present.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cameras/camera_watch.h"
#include "cameras/onvif_record.h"
#include "protocol/address_text.h"
#include "tests/support/sample_answer.h"
#include "tests/support/sample_sighting.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLeftAfter{1000};
constexpr MacAddress kMac = {2, 0, 0, 0, 0, 7};
constexpr Ipv4Address kIp = {192, 168, 1, 20};
constexpr Ipv4Address kOtherIp = {192, 168, 1, 21};

SearchPacket Record(std::uint32_t runTime) {
    return test::SampleAnswer(kMac).ip(kIp).version("4.1.9").runTime(runTime).httpPort(8080);
}

// What ONVIF says of the same camera differs from its record where ONVIF
// cannot say more: another firmware text, no run time, port 80, a prefix.
OnvifSighting Sighted(const Ipv4Address& ip = kIp, std::optional<MacAddress> mac = kMac,
                      const std::string& endpoint = "urn:uuid:seven", std::uint64_t round = 1) {
    OnvifSighting sighting = test::SampleSighting(endpoint, ip, mac, round, 0);
    sighting.facts.address = ip;
    sighting.facts.prefixLength = 16;
    sighting.facts.firmware = "V5.7.3 build 230101";
    sighting.facts.maker = "Maker";
    return sighting;
}

std::vector<std::string> Kinds(const std::vector<WatchEvent>& events) {
    std::vector<std::string> kinds;
    for (const WatchEvent& event : events) {
        kinds.emplace_back(WatchEventName(event.kind));
        if (!event.flag.empty()) {
            kinds.back() += " " + std::string(event.flag);
        }
    }
    return kinds;
}

std::vector<std::string_view> Names(const WatchEvent& event) {
    return SourceNames(event.spoken);
}

using Step = std::function<void(CameraWatch&, milliseconds, std::vector<WatchEvent>&)>;

void Velmora(CameraWatch& watch, milliseconds at, std::vector<WatchEvent>& out) {
    // The run time counts on with the clock.
    watch.TakeAnswer(Record(100 + static_cast<std::uint32_t>(at.count() / 1000)), {0, kIp, 1}, at,
                     out);
}
void Onvif(CameraWatch& watch, milliseconds at, std::vector<WatchEvent>& out) {
    watch.TakeOnvif(Sighted(), at, out);
}

// Whichever speaks first, a camera that speaks both appears once, takes no
// change from the stand-in ONVIF made of it, and keeps Velmora's record.
TEST(CameraWatchOnvif, ACameraSpeakingBothIsOneCameraAndNeverChangedByItsOnvifSide) {
    struct Case {
        const char* name;
        std::vector<Step> steps;  // one a quarter second apart
    };
    const Case cases[] = {
        {"velmora first", {Velmora, Onvif, Velmora, Onvif, Onvif, Velmora}},
        {"onvif first", {Onvif, Velmora, Onvif, Velmora, Onvif}},
        {"onvif only between", {Velmora, Onvif, Onvif, Onvif, Onvif, Onvif, Velmora}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraWatch watch(kLeftAfter);
        std::vector<WatchEvent> events;
        milliseconds at{0};
        for (const Step& step : c.steps) {
            step(watch, at, events);
            watch.Sweep(at, events);
            at += milliseconds{250};
        }
        EXPECT_EQ(Kinds(events), std::vector<std::string>{"appeared"});
        EXPECT_EQ(watch.tracked(), 1U);
        // The last record a left event carries is Velmora's, with its run time.
        std::vector<WatchEvent> left;
        watch.Sweep(at + kLeftAfter, left);
        ASSERT_EQ(Kinds(left), std::vector<std::string>{"left"});
        EXPECT_TRUE(left[0].record.carriesRunTime());
        EXPECT_EQ(left[0].record.httpPort(), 8080U);
        EXPECT_EQ(Names(left[0]), (std::vector<std::string_view>{"velmora", "onvif"}));
    }
}

TEST(CameraWatchOnvif, OnvifKeepsACameraPresentWhileItsRecordIsSilentAndClaimsNoRestart) {
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    Velmora(watch, milliseconds{0}, events);
    for (milliseconds at{500}; at <= milliseconds{3000}; at += milliseconds{500}) {
        Onvif(watch, at, events);
        watch.Sweep(at, events);
    }
    ASSERT_EQ(Kinds(events), std::vector<std::string>{"appeared"});
    std::vector<WatchEvent> later;
    watch.Sweep(milliseconds{3900}, later);
    watch.Sweep(milliseconds{4000}, later);
    ASSERT_EQ(Kinds(later), std::vector<std::string>{"left"});
    // Only ONVIF was heard in the second before it left.
    EXPECT_EQ(Names(later[0]), std::vector<std::string_view>{"onvif"});
    // Back by ONVIF alone: it tells no run time, so no restart either way.
    later.clear();
    Onvif(watch, milliseconds{9000}, later);
    ASSERT_EQ(Kinds(later), std::vector<std::string>{"back"});
    EXPECT_FALSE(later[0].restarted.has_value());
    EXPECT_TRUE(later[0].record.carriesRunTime()) << "still Velmora's record";
}

// A device that speaks only ONVIF is judged by the same rules: it appears
// with what ONVIF said, changes, leaves on silence and comes back, never
// with a restart, since its record carries no run time.
TEST(CameraWatchOnvif, AnOnvifOnlyCameraAppearsChangesLeavesAndComesBack) {
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    watch.TakeOnvif(Sighted(), milliseconds{0}, events);
    ASSERT_EQ(Kinds(events), std::vector<std::string>{"appeared"});
    EXPECT_EQ(Names(events[0]), std::vector<std::string_view>{"onvif"});
    ASSERT_TRUE(events[0].onvif.has_value());
    EXPECT_EQ(events[0].onvif->maker, "Maker");
    EXPECT_EQ(events[0].texts[static_cast<std::size_t>(CameraColumn::kFirmware)],
              "V5.7.3 build 230101");
    EXPECT_EQ(events[0].mac, kMac);
    EXPECT_TRUE(events[0].endpoint.empty());

    events.clear();
    watch.TakeOnvif(Sighted(kIp, kMac, "urn:uuid:seven", 2), milliseconds{300}, events);
    // Moved in a later round: one device, not two on one MAC.
    watch.TakeOnvif(Sighted(kOtherIp, kMac, "urn:uuid:seven", 3), milliseconds{600}, events);
    ASSERT_EQ(Kinds(events), std::vector<std::string>{"changed"});
    ASSERT_FALSE(events[0].changes.empty());
    EXPECT_EQ(events[0].changes[0].key, "ip");
    EXPECT_EQ(events[0].changes[0].after, FormatDottedAddress(kOtherIp));

    events.clear();
    watch.Sweep(milliseconds{1600}, events);
    watch.TakeOnvif(Sighted(kOtherIp, kMac, "urn:uuid:seven", 9), milliseconds{5000}, events);
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"left", "back"}));
    EXPECT_FALSE(events[1].restarted.has_value());
}

TEST(CameraWatchOnvif, ADeviceWithoutAMacIsKeyedByItsEndpointEvenOnceItsMacIsKnown) {
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    watch.TakeOnvif(Sighted(kIp, std::nullopt, "urn:uuid:no-mac"), milliseconds{0}, events);
    ASSERT_EQ(Kinds(events), std::vector<std::string>{"appeared"});
    EXPECT_TRUE(IsEndpointKey(events[0].mac));
    EXPECT_EQ(events[0].endpoint, "urn:uuid:no-mac");
    EXPECT_EQ(events[0].texts[static_cast<std::size_t>(CameraColumn::kMac)], kMacUnknownCell);
    // Another endpoint is another camera; the same one with its MAC now is not.
    watch.TakeOnvif(Sighted(kOtherIp, std::nullopt, "urn:uuid:other"), milliseconds{100}, events);
    watch.TakeOnvif(Sighted(kIp, kMac, "urn:uuid:no-mac"), milliseconds{200}, events);
    EXPECT_EQ(Kinds(events), (std::vector<std::string>{"appeared", "appeared"}));
    EXPECT_EQ(watch.tracked(), 2U);
    events.clear();
    watch.Sweep(milliseconds{1150}, events);
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"left"}));
    EXPECT_EQ(events[0].endpoint, "urn:uuid:other");
}

// An ONVIF device and a Velmora camera on one address conflict as any two.
TEST(CameraWatchOnvif, AnOnvifDeviceOnAVelmoraCamerasAddressIsASameIpConflict) {
    CameraWatch watch(kLeftAfter);
    std::vector<WatchEvent> events;
    Velmora(watch, milliseconds{0}, events);
    watch.TakeOnvif(Sighted(kIp, MacAddress{2, 0, 0, 0, 0, 8}, "urn:uuid:eight"), milliseconds{10},
                    events);
    EXPECT_EQ(Kinds(events), (std::vector<std::string>{"appeared", "appeared", "conflict same_ip",
                                                       "conflict same_ip"}));
}

TEST(CameraWatchOnvif, AFloodOfNewEndpointsStopsAtTheCapAndIsCounted) {
    CameraWatch watch(kLeftAfter, {3, milliseconds{60'000}});
    std::vector<WatchEvent> events;
    for (int n = 0; n < 50; ++n) {
        watch.TakeOnvif(Sighted(kIp, std::nullopt, "urn:uuid:forged-" + std::to_string(n)),
                        milliseconds{n}, events);
    }
    EXPECT_EQ(watch.tracked(), 3U);
    EXPECT_EQ(watch.turnedAway(), 47U);
    std::size_t full = 0;
    for (const WatchEvent& event : events) {
        full += event.kind == WatchEventKind::kDirectoryFull ? 1 : 0;
    }
    EXPECT_EQ(full, 1U);
}

}  // namespace
}  // namespace velmora
