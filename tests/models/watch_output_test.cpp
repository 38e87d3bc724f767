// The watch's lines as a program reads them: the types of the values, the
// fields each kind carries.
#include "cli/watch_output.h"

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/sample_answer.h"

namespace velmora::cli {
namespace {

using std::chrono::milliseconds;

constexpr MacAddress kA = {2, 0, 0, 0, 0, 1};
constexpr Ipv4Address kIp = {192, 168, 1, 10};

nlohmann::json LineOf(const WatchEvent& event, const CameraWatch& watch) {
    return nlohmann::json::parse(WatchEventLine(event, watch, false, WatchFormat::kJsonLines, {}));
}

TEST(WatchOutput, ARestartCarriesTheRunTimesAsNumbersAsAppearedDoes) {
    CameraWatch watch(milliseconds(1000));
    std::vector<WatchEvent> events;
    watch.TakeAnswer(test::SampleAnswer(kA).ip(kIp).runTime(100), 0, milliseconds(0), events);
    watch.TakeAnswer(test::SampleAnswer(kA).ip(kIp).runTime(0), 0, milliseconds(500), events);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(LineOf(events[0], watch).at("run_time_s"), 100);
    const nlohmann::json changed = LineOf(events[1], watch);
    EXPECT_EQ(changed.at("event"), "changed");
    EXPECT_EQ(changed.at("run_time_s"), (nlohmann::json{{"before", 100}, {"after", 0}}));
}

TEST(WatchOutput, ASameIpConflictCountsAllItsPartnersBesideTheNamedOnes) {
    CameraWatch watch(milliseconds(1000));
    std::vector<WatchEvent> events;
    for (std::uint8_t n = 1; n <= 13; ++n) {
        watch.TakeAnswer(test::SampleAnswer({2, 0, 0, 0, 1, n}).ip(kIp), 0, milliseconds(0),
                         events);
    }
    const WatchEvent& last = events.back();
    ASSERT_EQ(last.kind, WatchEventKind::kConflict);
    const nlohmann::json line = LineOf(last, watch);
    EXPECT_EQ(line.at("with").size(), 10U);
    EXPECT_EQ(line.at("with_count"), 12);
    const std::string table = WatchEventLine(last, watch, false, WatchFormat::kTable, {});
    EXPECT_NE(table.find(" and 2 more"), std::string::npos) << table;
}

TEST(WatchOutput, DirectoryFullSaysTheCap) {
    CameraWatch watch(milliseconds(1000), {1, milliseconds(1000)});
    std::vector<WatchEvent> events;
    watch.TakeAnswer(test::SampleAnswer(kA).ip(kIp), 0, milliseconds(0), events);
    watch.TakeAnswer(test::SampleAnswer({2, 0, 0, 0, 0, 2}).ip(kIp), 0, milliseconds(0), events);
    ASSERT_EQ(events.back().kind, WatchEventKind::kDirectoryFull);
    const nlohmann::json line = LineOf(events.back(), watch);
    EXPECT_EQ(line.at("event"), "directory_full");
    EXPECT_EQ(line.at("max_cameras"), 1);
}

}  // namespace
}  // namespace velmora::cli
