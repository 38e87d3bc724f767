#include "cameras/packed_onvif_facts.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

OnvifFacts Full() {
    OnvifFacts facts;
    facts.endpoint = "urn:uuid:6b1c2a70-0000-4000-8000-021100223344";
    facts.xaddrs = {"http://10.0.0.9/onvif/device_service",
                    "http://10.0.0.5:8080/onvif/device_service", "http://[fe80::1]/onvif"};
    facts.deviceService = facts.xaddrs[1];
    facts.scopeName = "Front door";
    facts.scopeHardware = "Dome 4K";
    facts.scopeLocation = "Gate";
    facts.metadataVersion = 7;
    facts.httpPort = 8080;
    facts.access = OnvifAccess::kSigned;
    facts.clockOffsetS = -3600;
    facts.hostname = "cam-17";
    facts.maker = "Acme";
    facts.model = "D4";
    facts.firmware = "4.2.1 build 2026-11-02";
    facts.serial = "SN123";
    facts.hardwareId = "HW9";
    facts.mac = MacAddress{0x02, 0x11, 0x00, 0x22, 0x33, 0x44};
    facts.macFromNeighbours = true;
    facts.address = Ipv4Address{10, 0, 0, 5};
    facts.prefixLength = 24;
    facts.dhcp = false;
    facts.gateway = Ipv4Address{10, 0, 0, 1};
    facts.dns1 = Ipv4Address{10, 0, 0, 2};
    facts.ntp = {"pool.ntp.org", "10.0.0.1"};
    facts.problem = "GetNTP: a fault";
    return facts;
}

void ExpectSame(const OnvifFacts& a, const OnvifFacts& b) {
    EXPECT_EQ(a.endpoint, b.endpoint);
    EXPECT_EQ(a.xaddrs, b.xaddrs);
    EXPECT_EQ(a.deviceService, b.deviceService);
    EXPECT_EQ(a.scopeName, b.scopeName);
    EXPECT_EQ(a.scopeHardware, b.scopeHardware);
    EXPECT_EQ(a.scopeLocation, b.scopeLocation);
    EXPECT_EQ(a.metadataVersion, b.metadataVersion);
    EXPECT_EQ(a.staleXaddr, b.staleXaddr);
    EXPECT_EQ(a.httpPort, b.httpPort);
    EXPECT_EQ(a.access, b.access);
    EXPECT_EQ(a.clockOffsetS, b.clockOffsetS);
    EXPECT_EQ(a.hostname, b.hostname);
    EXPECT_EQ(a.maker, b.maker);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.firmware, b.firmware);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.hardwareId, b.hardwareId);
    EXPECT_EQ(a.mac, b.mac);
    EXPECT_EQ(a.macFromNeighbours, b.macFromNeighbours);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.prefixLength, b.prefixLength);
    EXPECT_EQ(a.dhcp, b.dhcp);
    EXPECT_EQ(a.gateway, b.gateway);
    EXPECT_EQ(a.dns1, b.dns1);
    EXPECT_EQ(a.dns2, b.dns2);
    EXPECT_EQ(a.ntp, b.ntp);
    EXPECT_EQ(a.problem, b.problem);
}

struct PackCase {
    const char* name;
    OnvifFacts facts;
};

class PackedOnvifFactsTest : public testing::TestWithParam<PackCase> {};

// Whatever the device said comes back as it was said, texts and lists in order.
TEST_P(PackedOnvifFactsTest, UnpacksWhatWasPacked) {
    const OnvifFacts& facts = GetParam().facts;
    const PackedOnvifFacts packed(facts);
    ExpectSame(packed.Unpack(), facts);
    EXPECT_EQ(packed.endpoint(), facts.endpoint);
    EXPECT_EQ(packed.maker(), facts.maker);
    EXPECT_EQ(packed.model(), facts.model);
    EXPECT_EQ(packed.staleXaddr(), facts.staleXaddr);
}

OnvifFacts Stale() {
    OnvifFacts facts;
    facts.endpoint = "urn:uuid:x";
    facts.xaddrs = {"http://127.0.250.1/onvif/device_service"};
    facts.staleXaddr = true;
    return facts;
}

OnvifFacts UsedFirstAndLast() {
    OnvifFacts facts = Full();
    facts.xaddrs = {facts.deviceService};
    return facts;
}

INSTANTIATE_TEST_SUITE_P(Facts, PackedOnvifFactsTest,
                         testing::Values(PackCase{"Full", Full()}, PackCase{"Empty", OnvifFacts{}},
                                         PackCase{"StaleXaddrNoneUsed", Stale()},
                                         PackCase{"OnlyTheUsedXaddr", UsedFirstAndLast()}),
                         [](const testing::TestParamInfo<PackCase>& one) {
                             return std::string(one.param.name);
                         });

// A hostile device's endless texts cannot overrun the packing: each is cut,
// the others stay whole.
TEST(PackedOnvifFacts, AnOverlongTextIsCutAndTheRestKept) {
    OnvifFacts facts = Full();
    facts.maker = std::string(20'000, 'm');
    facts.problem = std::string(20'000, 'p');
    const OnvifFacts back = PackedOnvifFacts(facts).Unpack();
    EXPECT_EQ(back.maker, std::string(4096, 'm'));
    EXPECT_EQ(back.problem, std::string(4096, 'p'));
    EXPECT_EQ(back.model, "D4");
    EXPECT_EQ(back.ntp, facts.ntp);
}

}  // namespace
}  // namespace velmora
