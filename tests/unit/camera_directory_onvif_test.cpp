#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cameras/camera_directory.h"
#include "cameras/onvif_record.h"
#include "plan/plan_mac_check.h"
#include "protocol/address_check.h"
#include "tests/support/sample_answer.h"
#include "tests/support/sample_sighting.h"

namespace velmora {
namespace {

constexpr MacAddress kMacA = {0x02, 0, 0, 0, 0, 0x0A};
constexpr MacAddress kMacB = {0x02, 0, 0, 0, 0, 0x0B};
constexpr Ipv4Address kAddressA = {127, 0, 20, 5};
constexpr Ipv4Address kAddressB = {127, 0, 20, 6};

DirectoryAnswer Velmora(const MacAddress& mac, const Ipv4Address& ip, std::uint64_t round = 1) {
    return {test::SampleAnswer(mac).ip(ip).version("1234").runTime(5), {}, 1, ip, round};
}

OnvifSighting Described(const MacAddress& mac, const Ipv4Address& ip) {
    OnvifSighting sighting = test::SampleSighting("urn:uuid:a", ip, mac);
    sighting.facts.maker = "Maker";
    sighting.facts.firmware = "V5.7.3 build 230101 long text";
    return sighting;
}

std::string Cell(const CameraDirectory& cameras, std::size_t index, CameraColumn column) {
    return cameras.Texts(index)[static_cast<std::size_t>(column)];
}

TEST(CameraDirectoryOnvif, OneCameraPerMacWhicheverSpokeFirst) {
    for (const bool onvifFirst : {true, false}) {
        SCOPED_TRACE(onvifFirst ? "ONVIF first" : "Velmora first");
        CameraDirectory cameras;
        if (onvifFirst) {
            EXPECT_EQ(cameras.TakeOnvif(Described(kMacA, kAddressA)), DirectoryTake::kNew);
            EXPECT_EQ(cameras.Take(Velmora(kMacA, kAddressA)), DirectoryTake::kKnown);
        } else {
            EXPECT_EQ(cameras.Take(Velmora(kMacA, kAddressA)), DirectoryTake::kNew);
            EXPECT_EQ(cameras.TakeOnvif(Described(kMacA, kAddressA)), DirectoryTake::kKnown);
        }
        ASSERT_EQ(cameras.size(), 1U);
        const DirectoryCamera& camera = cameras.camera(0);
        EXPECT_TRUE(camera.spoken.velmora() && camera.spoken.onvif());
        // Velmora's record stays the camera now: its run time and version.
        EXPECT_EQ(camera.last.protocol, SourceProtocol::kVelmoraRecord);
        EXPECT_TRUE(camera.last.record.carriesRunTime());
        EXPECT_EQ(camera.last.record.firmwareVersion(), "1234");
        ASSERT_TRUE(cameras.onvif(0).has_value());
        EXPECT_EQ(cameras.onvif(0)->maker, "Maker");
        EXPECT_EQ(Cell(cameras, 0, CameraColumn::kSource), "both");
        // One device answering both from one address is one camera.
        EXPECT_EQ(cameras.flags(0), RowFlags{});
        EXPECT_EQ(cameras.RefusalText(0), "");
    }
}

TEST(CameraDirectoryOnvif, AnOnvifOnlyCameraShowsWhatOnvifSaid) {
    OnvifSighting sighting = Described(kMacA, {127, 0, 0, 9});
    sighting.facts.address = kAddressA;  // what it said beats where it replied from
    sighting.facts.prefixLength = 24;
    sighting.facts.gateway = Ipv4Address{127, 0, 20, 1};
    sighting.facts.dns2 = Ipv4Address{127, 0, 20, 2};
    sighting.facts.dhcp = true;
    sighting.facts.httpPort = 8080;
    CameraDirectory cameras;
    cameras.TakeOnvif(sighting);
    ASSERT_EQ(cameras.size(), 1U);
    const SearchPacket& record = cameras.camera(0).last.record;
    EXPECT_TRUE(IsCameraAnswer(record));
    EXPECT_FALSE(record.carriesRunTime());
    EXPECT_EQ(record.firmwareVersion(), "V5.7.3 build 230101 l");  // cut to 21 bytes
    EXPECT_EQ(Cell(cameras, 0, CameraColumn::kFirmware), sighting.facts.firmware);
    const struct {
        CameraColumn column;
        const char* text;
    } cells[] = {
        {CameraColumn::kMac, "02:00:00:00:00:0A"},
        {CameraColumn::kIp, "127.0.20.5"},
        {CameraColumn::kNetMask, "255.255.255.0"},
        {CameraColumn::kGateway, "127.0.20.1"},
        {CameraColumn::kDns1, "0.0.0.0"},
        {CameraColumn::kDns2, "127.0.20.2"},
        {CameraColumn::kHttp, "8080"},
        {CameraColumn::kRunTime, ""},
        {CameraColumn::kDhcp, "ON"},
        {CameraColumn::kSource, "onvif"},
    };
    for (const auto& cell : cells) {
        EXPECT_EQ(Cell(cameras, 0, cell.column), cell.text) << static_cast<int>(cell.column);
    }
    EXPECT_EQ(cameras.RefusalText(0),
              "02:00:00:00:00:0A: speaks ONVIF only; Velmora's commands cannot reach it yet");
}

TEST(CameraDirectoryOnvif, WithoutAMacTheEndpointIsTheKey) {
    CameraDirectory cameras;
    cameras.TakeOnvif(test::SampleSighting("urn:uuid:one", kAddressA));
    cameras.TakeOnvif(test::SampleSighting("urn:uuid:two", kAddressB));
    // The same endpoint again, now with its MAC: it keeps its key this search.
    cameras.TakeOnvif(test::SampleSighting("urn:uuid:one", kAddressA, kMacA, 2));
    ASSERT_EQ(cameras.size(), 2U);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        EXPECT_TRUE(cameras.camera(i).endpointKeyed);
        EXPECT_TRUE(IsEndpointKey(cameras.camera(i).mac()));
        EXPECT_EQ(Cell(cameras, i, CameraColumn::kMac), kMacUnknownCell);
    }
    EXPECT_NE(cameras.camera(0).mac(), cameras.camera(1).mac());
    EXPECT_EQ(cameras.onvif(0)->mac, kMacA);
    EXPECT_EQ(cameras.Find(kMacA), CameraDirectory::npos);
    EXPECT_EQ(cameras.RefusalText(1),
              "urn:uuid:two: speaks ONVIF only; Velmora's commands cannot reach it yet");
}

TEST(CameraDirectoryOnvif, EndpointKeysNeverNameARealMacAndCollisionsMoveOn) {
    const MacAddress key = EndpointKey("urn:uuid:x");
    EXPECT_TRUE(IsEndpointKey(key));
    EXPECT_EQ(key[0] & 0x01, 0x01) << "the group bit: no device's own MAC";
    EXPECT_FALSE(IsEndpointKey(kMacA));
    EXPECT_NE(EndpointKey("urn:uuid:x", 1), key);
    EXPECT_EQ(EndpointKey("urn:uuid:x"), key) << "the same endpoint, the same key";
}

TEST(CameraDirectoryOnvif, FlagsSpanBothSources) {
    struct Case {
        const char* name;
        std::vector<DirectoryAnswer> velmora;
        std::vector<OnvifSighting> onvif;
        RowFlags onvifFlags;  // of the ONVIF device, the last camera taken
    };
    OnvifSighting stale = Described(kMacB, kAddressB);
    stale.facts.staleXaddr = true;
    OnvifSighting twoPlaces = Described(kMacA, kAddressB);
    const std::vector<Case> cases = {
        {"an ONVIF and a Velmora camera on one address",
         {Velmora(kMacA, kAddressA)},
         {Described(kMacB, kAddressA)},
         {.sameIp = true}},
        {"two addresses for one MAC across the protocols",
         {Velmora(kMacA, kAddressA)},
         {twoPlaces},
         {.sameMac = true}},
        {"an XAddr naming another host", {}, {stale}, {.staleXaddr = true}},
        {"apart and well", {Velmora(kMacA, kAddressA)}, {Described(kMacB, kAddressB)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraDirectory cameras;
        for (const DirectoryAnswer& answer : c.velmora) {
            cameras.Take(answer);
        }
        std::size_t last = CameraDirectory::npos;
        for (const OnvifSighting& sighting : c.onvif) {
            last = cameras.TakeOnvif(sighting).index;
        }
        ASSERT_NE(last, CameraDirectory::npos);
        EXPECT_EQ(cameras.flags(last), c.onvifFlags);
    }
}

TEST(CameraDirectoryOnvif, TheGuardSeesOnvifCameras) {
    CameraDirectory cameras;
    cameras.Take(Velmora(kMacA, {127, 0, 20, 4}));
    cameras.TakeOnvif(Described(kMacB, kAddressA));
    const std::vector<AddressMove> moves = {{kMacA, {127, 0, 20, 4}, kAddressA}};
    const std::vector<AddressConflict> conflicts =
        ListedAddressConflicts(moves, ListedAddresses(cameras));
    ASSERT_EQ(conflicts.size(), 1U);
    EXPECT_EQ(conflicts[0].camera, kMacA);
    EXPECT_NE(conflicts[0].text.find("127.0.20.5 is already used by 02:00:00:00:00:0B"),
              std::string::npos)
        << conflicts[0].text;
}

TEST(CameraDirectoryOnvif, APlanLineForAnOnvifOnlyCameraIsAnError) {
    CameraDirectory cameras;
    cameras.Take(Velmora(kMacA, {127, 0, 20, 4}));
    cameras.TakeOnvif(Described(kMacB, kAddressA));
    PlanCheck check;
    for (const auto& [line, mac] : {std::pair{2, kMacA}, std::pair{3, kMacB}}) {
        PlannedCamera& planned = check.cameras.emplace_back();
        planned.line = static_cast<std::size_t>(line);
        planned.mac = mac;
    }
    CheckPlannedMacs(check, cameras);
    EXPECT_EQ(check.errors,
              (std::vector<PlanIssue>{
                  {3,
                   "02:00:00:00:00:0B: speaks ONVIF only; Velmora's commands cannot reach it "
                   "yet"}}));
}

}  // namespace
}  // namespace velmora
