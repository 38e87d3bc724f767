#include "cameras/camera_columns.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CameraColumns, NormalAndAdminColumnSets) {
    const auto normal = VisibleColumns(false);
    const auto admin = VisibleColumns(true);
    ASSERT_EQ(normal.size(), 14u);
    ASSERT_EQ(admin.size(), 15u);
    EXPECT_EQ(normal[12].title, "DHCP");
    EXPECT_EQ(admin[12].title, "AUTO");
    EXPECT_EQ(admin[13].title, "DHCP");
    // The source column follows the specified ones in both modes.
    EXPECT_EQ(normal[13].title, "SRC");
    EXPECT_EQ(admin[14].title, "SRC");
    const char* titles[] = {"No.",  "FW Ver.", "MAC Address", "IP Address", "Gateway",  "Net Mask",
                            "DNS1", "DNS2",    "HTTP(P)",     "RTSP(P)",    "Run Time", "UPDATE"};
    const int widths[] = {30, 60, 105, 90, 85, 85, 85, 85, 55, 55, 105, 55};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(normal[i].title, titles[i]);
        EXPECT_EQ(normal[i].width, widths[i]);
    }
}

TEST(CameraColumns, FirmwareVersionAsHex) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    for (const Case& c :
         {Case{"100", "64"}, Case{"abc", "0"}, Case{"", "0"}, Case{"  42x", "2a"}, Case{"+15", "f"},
          Case{"-1", "ffffffff"}, Case{"99999999999", "7fffffff"}}) {
        EXPECT_EQ(FormatFirmwareColumn(c.stored), c.shown) << c.stored;
    }
}

TEST(CameraColumns, RunTimeTexts) {
    EXPECT_EQ(FormatRunTime(0), "0000:00:00");
    EXPECT_EQ(FormatRunTimeCell(0), "");
    EXPECT_EQ(FormatRunTime(90061), "1 Day ( 01:01:01 )");
    EXPECT_EQ(FormatRunTimeCell(59), "0 Day ( 00:00:59 )");
    EXPECT_EQ(FormatRunTime(0xFFFFFFFF), "49710 Day ( 06:28:15 )");
}

TEST(CameraColumns, RowTexts) {
    SearchPacket p;
    p.setMacAddress({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e});
    p.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 9});
    p.setAddress(Ipv4Field::kNetMask, {255, 255, 255, 0});
    p.setHttpPort(80);
    p.setRtspPort(0xFFFFFFFF);
    p.setModeFlags(MODE_DHCP);
    p.setFirmwareVersion("100");
    const CameraRowTexts t = MakeRowTexts(p, 4);
    auto at = [&t](CameraColumn c) { return t[static_cast<std::size_t>(c)]; };
    EXPECT_EQ(at(CameraColumn::kNumber), "5");
    EXPECT_EQ(at(CameraColumn::kFirmware), "64");
    EXPECT_EQ(at(CameraColumn::kMac), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(at(CameraColumn::kIp), "192.168.0.9");
    EXPECT_EQ(at(CameraColumn::kNetMask), "255.255.255.0");
    EXPECT_EQ(at(CameraColumn::kGateway), "0.0.0.0");
    EXPECT_EQ(at(CameraColumn::kHttp), "80");
    EXPECT_EQ(at(CameraColumn::kRtsp), "-1");
    EXPECT_EQ(at(CameraColumn::kRunTime), "");
    EXPECT_EQ(at(CameraColumn::kUpdate), "Ready");
    EXPECT_EQ(at(CameraColumn::kAuto), "OFF");
    EXPECT_EQ(at(CameraColumn::kDhcp), "ON");
}

}  // namespace
}  // namespace velmora
