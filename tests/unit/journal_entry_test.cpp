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

TEST(JournalEntry, UtcTimes) {
    struct Case {
        std::int64_t unixMilliseconds;
        const char* text;
    };
    for (const Case& c : {
             Case{0, "1970-01-01T00:00:00.000Z"},
             Case{-1, "1969-12-31T23:59:59.999Z"},
             Case{946684799999, "1999-12-31T23:59:59.999Z"},
             Case{946684800000, "2000-01-01T00:00:00.000Z"},
             Case{951782400000, "2000-02-29T00:00:00.000Z"},  // leap: divisible by 400
             Case{1709208000000, "2024-02-29T12:00:00.000Z"},
             Case{-2203891200001, "1900-02-28T23:59:59.999Z"},  // no leap day: by 100
             Case{-2203891200000, "1900-03-01T00:00:00.000Z"},
             Case{4107542399999, "2100-02-28T23:59:59.999Z"},
             Case{4107542400000, "2100-03-01T00:00:00.000Z"},
             Case{1769903999999, "2026-01-31T23:59:59.999Z"},
             Case{1769904000000, "2026-02-01T00:00:00.000Z"},
             Case{1777593599000, "2026-04-30T23:59:59.000Z"},
             Case{1797398161123, "2026-12-16T05:16:01.123Z"},
             Case{2147483648000, "2038-01-19T03:14:08.000Z"},  // past 32-bit seconds
             Case{253402300799999, "9999-12-31T23:59:59.999Z"},
         }) {
        EXPECT_EQ(FormatUtcTime(c.unixMilliseconds), c.text) << c.unixMilliseconds;
    }
}

TEST(JournalEntry, DateTextNamesADayOfTheCalendar) {
    for (const char* good : {"2026-12-16", "1970-01-01", "2000-02-29", "2024-02-29", "2026-01-31",
                             "2026-04-30", "2026-12-31", "9999-12-31"}) {
        EXPECT_TRUE(IsDateText(good)) << good;
    }
    for (const char* bad : {
             "2026-02-31",
             "2026-02-29",
             "1900-02-29",
             "2100-02-29",
             "2026-04-31",
             "2026-06-31",
             "2026-09-31",
             "2026-11-31",
             "2026-01-32",
             "2026-12-32",
             "2026-01-00",
             "2026-00-10",
             "2026-13-01",
             "2026-99-01",
             // not the shape
             "",
             "2026-1-16",
             "2026-01-1",
             "20261216xx",
             "2026/12/16",
             "2026-12-16T00",
             " 2026-12-16",
             "+026-12-16",
             "2026-+1-16",
             "2026-12-1 ",
         }) {
        EXPECT_FALSE(IsDateText(bad)) << '"' << bad << '"';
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
