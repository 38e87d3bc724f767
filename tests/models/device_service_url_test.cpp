#include "onvif/device_service_url.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/address_text.h"

namespace velmora::onvif {
namespace {

struct UrlCase {
    const char* name;
    std::vector<std::string> xaddrs;
    const char* url;  // chosen; "" for none
    std::uint16_t port;
    const char* target;
    bool stale;
    const char* problem;
};

void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << c.name;
}

class DeviceServiceUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(DeviceServiceUrls, OnlyTheSourceHostOverHttp) {
    const UrlCase& c = GetParam();
    const DeviceServiceChoice choice =
        ChooseDeviceService(c.xaddrs, *ParseStrictAddress("10.1.2.3"));
    EXPECT_EQ(choice.service ? choice.service->url : "", c.url);
    if (choice.service) {
        EXPECT_EQ(choice.service->host, "10.1.2.3");
        EXPECT_EQ(choice.service->port, c.port);
        EXPECT_EQ(choice.service->target, c.target);
    }
    EXPECT_EQ(choice.stale, c.stale);
    EXPECT_EQ(choice.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    XAddrs, DeviceServiceUrls,
    testing::Values(
        UrlCase{"DefaultPort",
                {"http://10.1.2.3/onvif/device_service"},
                "http://10.1.2.3/onvif/device_service",
                80,
                "/onvif/device_service",
                false,
                ""},
        UrlCase{"FirstOnSourceWins",
                {"http://192.168.0.9:80/onvif/device_service", "http://10.1.2.3:8080/a?b=1#f",
                 "http://10.1.2.3:81/second"},
                "http://10.1.2.3:8080/a?b=1#f",
                8080,
                "/a?b=1",
                false,
                ""},
        UrlCase{"NoPath", {"HTTP://10.1.2.3:8000"}, "HTTP://10.1.2.3:8000", 8000, "/", false, ""},
        UrlCase{"OtherHostOnly",
                {"http://10.1.2.4/onvif/device_service"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"HostTextMustMatch",
                {"http://010.1.2.3/x", "http://10.1.2.30/x"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"HostNamePrefixIsNotTheHost",
                {"http://10.1.2.3.evil.example/x"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"UserInfoRefused",
                {"http://a@10.1.2.3/x", "http://10.1.2.4@10.1.2.3/x"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"HeaderBreakRefused",
                {"http://10.1.2.3/x\r\nX-Evil: 1", "http://10.1.2.3/a b"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"BadPortRefused",
                {"http://10.1.2.3:0/x", "http://10.1.2.3:65536/x", "http://10.1.2.3:/x"},
                "",
                0,
                "",
                true,
                "stale XAddr: none on 10.1.2.3"},
        UrlCase{"HttpsOnSource",
                {"https://10.1.2.3/onvif/device_service"},
                "",
                0,
                "",
                false,
                "https not supported"},
        UrlCase{"NoneOffered", {}, "", 0, "", false, "no device service offered"}),
    [](const testing::TestParamInfo<UrlCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora::onvif
