// The report's cameras as the directory knows them: which protocols each
// answered by and what ONVIF said, in the documents' words.
#include "report/report_sources.h"

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"
#include "tests/support/sample_sighting.h"

namespace velmora {
namespace {

constexpr MacAddress kVelmora = {0x02, 0, 0, 0, 0, 0x0A};
constexpr MacAddress kDual = {0x02, 0, 0, 0, 0, 0x0B};
constexpr MacAddress kOnvifOnly = {0x02, 0, 0, 0, 0, 0x0C};

DirectoryAnswer Velmora(const MacAddress& mac, const Ipv4Address& ip) {
    return {test::SampleAnswer(mac).ip(ip), {}, 1, ip, 1};
}

OnvifSighting Described(const MacAddress& mac, const Ipv4Address& ip) {
    OnvifSighting sighting = test::SampleSighting("urn:uuid:" + std::to_string(mac[5]), ip, mac);
    sighting.facts.maker = "Acme";
    sighting.facts.model = "Dome 3000";
    sighting.facts.serial = "SN" + std::to_string(mac[5]);
    sighting.facts.hostname = "cam-" + std::to_string(mac[5]);
    sighting.facts.clockOffsetS = -4;
    return sighting;
}

TEST(ReportSources, EachCameraCarriesItsSourcesAndWhatOnvifSaid) {
    CameraDirectory cameras;
    cameras.Take(Velmora(kVelmora, {127, 0, 20, 1}));
    cameras.Take(Velmora(kDual, {127, 0, 20, 2}));
    cameras.TakeOnvif(Described(kDual, {127, 0, 20, 2}));
    OnvifSighting only = Described(kOnvifOnly, {127, 0, 20, 3});
    only.facts.clockOffsetS = 0;  // a clock in step is known, not empty
    cameras.TakeOnvif(only);
    cameras.TakeOnvif(test::SampleSighting("urn:uuid:locked", {127, 0, 20, 4}));
    ASSERT_EQ(cameras.size(), 4U);

    const std::vector<ReportCamera> listed = ReportCamerasOf(cameras);
    const struct {
        const char* name;
        ReportSources about;
    } cases[] = {
        {"velmora", {"velmora", "", "", "", "", "", false}},
        {"dual", {"velmora+onvif", "Acme", "Dome 3000", "SN11", "cam-11", "-4", false}},
        {"onvif only", {"onvif", "Acme", "Dome 3000", "SN12", "cam-12", "0", false}},
        {"endpoint keyed", {"onvif", "", "", "", "", "", true}},
    };
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const ReportSources& about = listed[k].about;
        const ReportSources& expected = cases[k].about;
        EXPECT_EQ(about.sources, expected.sources);
        EXPECT_EQ(about.maker, expected.maker);
        EXPECT_EQ(about.model, expected.model);
        EXPECT_EQ(about.serial, expected.serial);
        EXPECT_EQ(about.hostname, expected.hostname);
        EXPECT_EQ(about.clockOffsetS, expected.clockOffsetS);
        EXPECT_EQ(about.macUnknown, expected.macUnknown);
        EXPECT_EQ(listed[k].record.macAddress(), cameras.camera(k).mac());
    }
}

}  // namespace
}  // namespace velmora
