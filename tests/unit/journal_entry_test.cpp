#include "journal/journal_entry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(JournalEntry, LineRoundTripsAndLeavesOutEmptyMembers) {
    SearchPacket record;
    record.setAddress(Ipv4Field::kIpAddress, {10, 0, 0, 11});
    record.setModeFlags(MODE_DHCP);
    JournalEntry entry;
    entry.time = "2026-12-16T05:16:01.123Z";
    entry.program = "velmora-cli";
    entry.command = "ip_change";
    entry.mac = "AA:BB:CC:00:00:01";
    entry.label = "Gate \"3\"\nleft";
    entry.before = JournalSettingsOf(record);
    entry.asked = {{"ip", "10.0.0.40"}, {"dhcp", "off"}};
    const std::string line = FormatJournalLine(entry);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, whatever the label holds";
    EXPECT_EQ(line.find("result"), std::string::npos);
    EXPECT_EQ(entry.before.at("dhcp"), "on");
    EXPECT_EQ(entry.before.at("ip"), "10.0.0.11");
    EXPECT_EQ(ParseJournalLine(line), entry);

    JournalEntry verification{"2026-12-16T05:17:00.000Z",
                              "velmora",
                              "plan_apply",
                              "AA:BB:CC:00:00:01",
                              "",
                              {},
                              {},
                              "not verified",
                              "ip 10.0.0.11 (planned 10.0.0.40)"};
    EXPECT_EQ(ParseJournalLine(FormatJournalLine(verification)), verification);
}

TEST(JournalEntry, MalformedLinesReadAsNothing) {
    for (const char* line :
         {"", "not json", "[1,2]", "{\"time\":\"t\",\"program\":\"p\",\"command\":\"c\"}",
          "{\"time\":1,\"program\":\"p\",\"command\":\"c\",\"mac\":\"m\"}",
          "{\"time\":\"t\",\"program\":\"p\",\"command\":\"c\",\"mac\":\"m\",\"asked\":[]}",
          "{\"time\":\"t\",\"program\":\"p\",\"command\":\"c\",\"mac\":\"m\",\"before\":{\"ip\":3}"
          "}",
          "{\"time\":\"t\",\"program\":\"p\",\"command\":\"c\",\"mac\":\"m\"} trailing"}) {
        EXPECT_FALSE(ParseJournalLine(line)) << line;
    }
}

TEST(JournalEntry, UtcTimesAndDates) {
    EXPECT_EQ(FormatUtcTime(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(FormatUtcTime(951782400000), "2000-02-29T00:00:00.000Z");
    EXPECT_EQ(FormatUtcTime(1797398161123), "2026-12-16T05:16:01.123Z");
    EXPECT_EQ(FormatUtcTime(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_TRUE(IsDateText("2026-12-16"));
    for (const char* bad : {"2026-13-01", "2026-00-10", "2026-1-16", "20261216xx", "2026-12-32"}) {
        EXPECT_FALSE(IsDateText(bad)) << bad;
    }
}

TEST(JournalEntry, FilterBySinceAndMac) {
    JournalEntry entry;
    entry.time = "2026-12-16T05:16:01.123Z";
    entry.mac = "AA:BB:CC:00:00:01";
    EXPECT_TRUE(MatchesJournalFilter(entry, {}));
    EXPECT_TRUE(MatchesJournalFilter(entry, {"2026-12-16", std::nullopt}));
    EXPECT_FALSE(MatchesJournalFilter(entry, {"2026-12-17", std::nullopt}));
    EXPECT_TRUE(MatchesJournalFilter(entry, {"", MacAddress{0xAA, 0xBB, 0xCC, 0, 0, 1}}));
    EXPECT_FALSE(MatchesJournalFilter(entry, {"", MacAddress{0xAA, 0xBB, 0xCC, 0, 0, 2}}));
}

}  // namespace
}  // namespace velmora
