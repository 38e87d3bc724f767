// The JSON rows for programs: typed values beside the column texts.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cli/camera_output.h"
#include "tests/support/sample_answer.h"

namespace velmora::cli {
namespace {

// The same answer as it comes off the wire, cut to the 231 bytes of an answer
// without a run time.
SearchPacket WithoutRunTime(const SearchPacket& answer) {
    const auto bytes = answer.span().first(kShortPacketSize);
    return *SearchPacket::FromDatagram(bytes);
}

nlohmann::ordered_json RowOf(SearchPacket answer, bool adminMode) {
    CameraDirectory cameras;
    cameras.Take({answer});
    const nlohmann::ordered_json rows = CamerasJson(cameras, adminMode);
    EXPECT_EQ(rows.size(), 1U);
    return rows.empty() ? nlohmann::ordered_json() : rows[0];
}

TEST(CameraJson, TypedValuesFollowTheAnswerNotItsTexts) {
    const SearchPacket answer = test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, 1})
                                    .version("4.1.9-rc")
                                    .httpPort(8080)
                                    .modeFlags(MODE_AUTO_IP)
                                    .runTime(0);
    struct Case {
        const char* name;
        SearchPacket answer;
        bool adminMode;
        nlohmann::ordered_json expected;  // the typed members, in this order
    };
    const std::vector<Case> cases = {
        // A run time of 0 shows an empty cell, yet the camera did send it.
        {"run time 0",
         answer,
         true,
         {{"version_text", "4.1.9-rc"},
          {"run_time_s", 0},
          {"http_port", 8080},
          {"rtsp_port", 0},
          {"dhcp_on", false},
          {"auto_ip_on", true}}},
        {"no run time",
         WithoutRunTime(answer),
         true,
         {{"version_text", "4.1.9-rc"},
          {"http_port", 8080},
          {"rtsp_port", 0},
          {"dhcp_on", false},
          {"auto_ip_on", true}}},
        // Without the AUTO column its flag stays out too.
        {"normal mode",
         test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, 2}).modeFlags(MODE_DHCP).runTime(3600),
         false,
         {{"version_text", ""},
          {"run_time_s", 3600},
          {"http_port", 0},
          {"rtsp_port", 0},
          {"dhcp_on", true}}},
        // The number matches the column's text.
        {"port past the signed range",
         test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, 3}).httpPort(0xFFFFFFFF).runTime(5),
         true,
         {{"version_text", ""},
          {"run_time_s", 5},
          {"http_port", -1},
          {"rtsp_port", 0},
          {"dhcp_on", false},
          {"auto_ip_on", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::ordered_json row = RowOf(c.answer, c.adminMode);
        nlohmann::ordered_json typed = nlohmann::ordered_json::object();
        bool afterTexts = false;
        for (const auto& [key, value] : row.items()) {
            if (key == "interface") {
                break;  // the cards, the flags and the sources follow
            }
            afterTexts = afterTexts || key == "version_text";
            if (afterTexts && key != "flags" && key != "interface" && key != "interfaces") {
                typed[key] = value;
            }
        }
        EXPECT_EQ(typed, c.expected) << row.dump();
        EXPECT_EQ(row.at("http"), std::to_string(c.expected.at("http_port").get<int>()));
        EXPECT_EQ(row.at("dhcp"), c.expected.at("dhcp_on").get<bool>() ? "ON" : "OFF");
        EXPECT_EQ(row.contains("auto"), c.adminMode);
        EXPECT_TRUE(row.at("flags").is_array());
        // No card is known of an answer handed in without one.
        EXPECT_TRUE(row.at("interface").is_null());
        EXPECT_EQ(row.at("interfaces"), nlohmann::ordered_json::array());
    }
}

TEST(CameraJson, SearchPrintsOneObjectOfCameras) {
    CameraDirectory cameras;
    cameras.Take({test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, 1}).runTime(7)});
    std::ostringstream out;
    WriteCameras(out, cameras, false, OutputFormat::kJson);
    const auto document = nlohmann::ordered_json::parse(out.str());
    ASSERT_TRUE(document.is_object());
    ASSERT_EQ(document.size(), 1U);
    ASSERT_EQ(document.at("cameras").size(), 1U);
    EXPECT_EQ(document.at("cameras")[0].at("run_time_s"), 7);
}

}  // namespace
}  // namespace velmora::cli
