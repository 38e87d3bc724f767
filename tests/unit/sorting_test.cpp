/*
 * Checks the camera table's ordering at two levels: CompareRows on pairs of records, and SortOrder
 * on whole lists of rows. Small Edit functions each set some fields, and Record applies one to a
 * fresh answer, so a case names just the values it is about. Hand-written pairs fix the rule for
 * each column, and the run-time order is compared with the order of the formatted texts. The last
 * test then uses CompareRows as the reference for SortOrder, so it is only as strong as the pair
 * tests before it.
 */
#include "cameras/sorting.h"

#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Edit = std::function<void(SearchPacket&)>;

// Starts each record from the same request, with the op turned into an answer, so two records
// differ only in what their edits set.
SearchPacket Record(const Edit& edit) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    edit(p);
    return p;
}

// Captures the pointer, not the text, so the string has to outlive the returned edit; the callers
// pass literals.
Edit Version(const char* text) {
    return [text](SearchPacket& p) { p.setFirmwareVersion(text); };
}
Edit Mac(MacAddress mac) {
    return [mac](SearchPacket& p) { p.setMacAddress(mac); };
}
// The named field, and the IP address set the other way round, so that a
// comparison of the wrong field shows.
Edit Field(Ipv4Field field, Ipv4Address value, std::uint8_t ipLast) {
    // The IP address goes in first, so when the field under test is the IP address itself, the
    // second write replaces it and the wanted value stays.
    return [=](SearchPacket& p) {
        p.setAddress(Ipv4Field::kIpAddress, {10, 0, 0, ipLast});
        p.setAddress(field, value);
    };
}
Edit Http(std::uint32_t port) {
    return [port](SearchPacket& p) { p.setHttpPort(port); };
}
// Callers give the HTTP ports in the opposite order to the RTSP ports, so that comparing the wrong
// port would reverse the result.
Edit Rtsp(std::uint32_t port, std::uint32_t http) {
    return [=](SearchPacket& p) {
        p.setRtspPort(port);
        p.setHttpPort(http);
    };
}
Edit RunTime(std::uint32_t seconds) {
    return [seconds](SearchPacket& p) { p.setRunTime(seconds); };
}
// Makes two records differ in all the fields set here, so a column that must not order rows is
// shown to ignore them all. A result other than 0 means the column looked at some field.
Edit Everything(std::uint8_t n) {
    return [n](SearchPacket& p) {
        p.setFirmwareVersion(n == 1 ? "1" : "2");
        p.setMacAddress({n, n, n, n, n, n});
        for (Ipv4Field f : {Ipv4Field::kIpAddress, Ipv4Field::kGateway, Ipv4Field::kNetMask,
                            Ipv4Field::kDns1, Ipv4Field::kDns2}) {
            p.setAddress(f, {n, n, n, n});
        }
        p.setHttpPort(n);
        p.setRtspPort(n);
        p.setRunTime(n);
        p.setModeFlags(n);
    };
}

// One comparison with its expected sign. Only the ascending result is stored, since the test
// derives the descending and the swapped results from it.
struct PairCase {
    const char* name;
    CameraColumn column;
    Edit first;
    Edit second;
    int ascending;  // CompareRows(first, second) in ascending order
};

constexpr std::uint32_t kDay = 86400;

// The less obvious rows: "\xE9" is 233 as an unsigned byte and so follows "z" (122), while a
// signed char would put it first. Port 0xFFFF'FFFF reads as -1 and precedes 0. Comparing
// 0x7FFF'FFFF with 0x8000'0000 by subtraction would overflow. Run times follow their text, so 10
// days come before 2 days, as "1" precedes "2".
const PairCase kPairCases[] = {
    {"version is text, not a number", CameraColumn::kFirmware, Version("10"), Version("9"), -1},
    {"shorter version text goes first", CameraColumn::kFirmware, Version("1"), Version("10"), -1},
    {"version bytes are unsigned", CameraColumn::kFirmware, Version("\xE9"), Version("z"), 1},
    {"equal versions", CameraColumn::kFirmware, Version("100"), Version("100"), 0},
    {"MAC bytes as numbers", CameraColumn::kMac, Mac({0x00, 0x1a, 0xff, 0xff, 0xff, 0xff}),
     Mac({0x0a, 0x00, 0, 0, 0, 0}), -1},
    {"IP octet by octet", CameraColumn::kIp, Field(Ipv4Field::kIpAddress, {192, 168, 0, 9}, 0),
     Field(Ipv4Field::kIpAddress, {192, 168, 0, 10}, 0), -1},
    {"first octet weighs most", CameraColumn::kIp, Field(Ipv4Field::kIpAddress, {10, 0, 0, 1}, 0),
     Field(Ipv4Field::kIpAddress, {9, 255, 255, 255}, 0), 1},
    {"gateway", CameraColumn::kGateway, Field(Ipv4Field::kGateway, {10, 0, 0, 1}, 2),
     Field(Ipv4Field::kGateway, {10, 0, 0, 2}, 1), -1},
    {"net mask", CameraColumn::kNetMask, Field(Ipv4Field::kNetMask, {255, 255, 0, 0}, 2),
     Field(Ipv4Field::kNetMask, {255, 255, 255, 0}, 1), -1},
    {"DNS1", CameraColumn::kDns1, Field(Ipv4Field::kDns1, {8, 8, 4, 4}, 2),
     Field(Ipv4Field::kDns1, {8, 8, 8, 8}, 1), -1},
    {"DNS2", CameraColumn::kDns2, Field(Ipv4Field::kDns2, {1, 1, 1, 1}, 2),
     Field(Ipv4Field::kDns2, {1, 0, 0, 1}, 1), 1},
    {"HTTP 80 before 8080", CameraColumn::kHttp, Http(80), Http(8080), -1},
    {"equal HTTP ports", CameraColumn::kHttp, Http(8080), Http(8080), 0},
    {"ports are signed", CameraColumn::kHttp, Http(0xFFFF'FFFF), Http(0), -1},
    {"signed extremes do not overflow", CameraColumn::kHttp, Http(0x7FFF'FFFF), Http(0x8000'0000),
     1},
    {"RTSP", CameraColumn::kRtsp, Rtsp(554, 2), Rtsp(8554, 1), -1},
    {"under a day before zero", CameraColumn::kRunTime, RunTime(3599), RunTime(0), -1},
    {"zero before one day", CameraColumn::kRunTime, RunTime(0), RunTime(kDay), -1},
    {"1 day before 10 days", CameraColumn::kRunTime, RunTime(kDay), RunTime(10 * kDay), -1},
    {"10 days before 2 days", CameraColumn::kRunTime, RunTime(10 * kDay), RunTime(2 * kDay), -1},
    {"equal run times", CameraColumn::kRunTime, RunTime(90061), RunTime(90061), 0},
    {"number column", CameraColumn::kNumber, Everything(1), Everything(2), 0},
    {"UPDATE column", CameraColumn::kUpdate, Everything(1), Everything(2), 0},
    {"AUTO column", CameraColumn::kAuto, Everything(1), Everything(2), 0},
    {"DHCP column", CameraColumn::kDhcp, Everything(1), Everything(2), 0},
};

TEST(CompareRows, OrdersEachColumnByItsStoredValue) {
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.name);
        const SearchPacket first = Record(c.first);
        const SearchPacket second = Record(c.second);
        // The comparison must give exactly -1, 0 or 1, not just a sign. Reversing the direction or
        // swapping the records negates it, and a tie stays 0 in all three calls.
        EXPECT_EQ(CompareRows(first, second, c.column, true), c.ascending);
        EXPECT_EQ(CompareRows(first, second, c.column, false), -c.ascending);
        EXPECT_EQ(CompareRows(second, first, c.column, true), -c.ascending);
    }
}

TEST(CompareAddressText, ComparesOctetsInWireOrder) {
    // As plain text "10" would precede "9"; here the octets count as numbers, so .9 comes first.
    // In the next pair the third octet decides before 255 is looked at.
    EXPECT_EQ(CompareAddressText({192, 168, 0, 9}, {192, 168, 0, 10}), -1);
    EXPECT_EQ(CompareAddressText({192, 168, 1, 0}, {192, 168, 0, 255}), 1);
    EXPECT_EQ(CompareAddressText({0, 0, 0, 0}, {0, 0, 0, 0}), 0);
}

// The run-time key is a number; its order must be that of the texts.
TEST(CompareRows, RunTimeOrderIsTheOrderOfItsTexts) {
    // Fixed values around the places where the order turns: under a day, exactly one day, and day
    // counts that gain a digit, such as 9, 10, 99 and 100.
    std::vector<std::uint32_t> seconds = {
        0,          1,        59,        3599,          kDay - 1,  kDay,       kDay + 1,
        2 * kDay,   9 * kDay, 10 * kDay, 10 * kDay - 1, 99 * kDay, 100 * kDay, 12345 * kDay,
        0xFFFF'FFFF};
    // The constant seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        // Day counts of every length, and times anywhere in the day.
        const std::uint32_t limit = i % 3 == 0 ? 0xFFFF'FFFF : (i % 3 == 1 ? 20 * kDay : kDay);
        seconds.push_back(std::uniform_int_distribution<std::uint32_t>(0, limit)(random));
    }
    // Compares each value with each other one in both orders and with itself: 15 fixed and 300
    // random values make 315 * 315 = 99,225 comparisons.
    for (const std::uint32_t a : seconds) {
        for (const std::uint32_t b : seconds) {
            const int byText = FormatRunTime(a).compare(FormatRunTime(b));
            // std::string::compare promises only a sign, so its result is reduced to -1, 0 or 1
            // before it is compared.
            const int expected = byText < 0 ? -1 : (byText > 0 ? 1 : 0);
            ASSERT_EQ(
                CompareRows(Record(RunTime(a)), Record(RunTime(b)), CameraColumn::kRunTime, true),
                expected)
                << FormatRunTime(a) << " vs " << FormatRunTime(b);
        }
    }
}

std::vector<CameraRow> Rows(const std::vector<SearchPacket>& records) {
    std::vector<CameraRow> rows;
    for (const SearchPacket& record : records) {
        // rows.size() is read before the row is added, so it is the row's own zero-based position.
        rows.push_back(CameraRow{record, MakeRowTexts(record, rows.size()), 0, {}});
    }
    return rows;
}

TEST(SortOrder, RunTimesFollowTheirTexts) {
    const std::vector<std::uint32_t> seconds = {2 * kDay, 0, 10 * kDay, 3600, kDay};
    std::vector<SearchPacket> records;
    for (const std::uint32_t s : seconds) {
        records.push_back(Record(RunTime(s)));
    }
    const auto order = SortOrder(Rows(records), CameraColumn::kRunTime, true);
    std::vector<std::uint32_t> sorted;
    // SortOrder returns positions in the unsorted list, not rows. Here it should give 3, 1, 4, 2,
    // 0, which maps back to 3600, 0, 1 day, 10 days and 2 days.
    for (const std::size_t i : order) {
        sorted.push_back(seconds[i]);
    }
    EXPECT_EQ(sorted, (std::vector<std::uint32_t>{3600, 0, kDay, 10 * kDay, 2 * kDay}));
}

// Random rows from small value sets, so that many keys tie. The longest
// version text decides how much of the key the sort has to look at.
std::vector<CameraRow> RandomRows(std::size_t count, const char* longestVersion) {
    std::mt19937 random(7);
    // The distribution includes both ends, hence the size minus one; a choice list must not be
    // empty.
    auto pick = [&random](auto&& choices) {
        return choices[std::uniform_int_distribution<std::size_t>(0,
                                                                  std::size(choices) - 1)(random)];
    };
    const char* const versions[] = {"", "1", "10", "9", "100", "Ab", "\xE9", longestVersion};
    const std::uint32_t ports[] = {80, 8080, 0, 0xFFFF'FFFF, 0x8000'0000, 554};
    const std::uint32_t times[] = {0, 59, 3600, kDay, 2 * kDay, 10 * kDay, 0xFFFF'FFFF};
    const std::uint8_t octets[] = {0, 9, 10, 192, 255};
    std::vector<SearchPacket> records;
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(Record([&](SearchPacket& p) {
            p.setFirmwareVersion(pick(versions));
            p.setMacAddress({pick(octets), pick(octets), 0, 0, 0, pick(octets)});
            for (Ipv4Field f : {Ipv4Field::kIpAddress, Ipv4Field::kGateway, Ipv4Field::kNetMask,
                                Ipv4Field::kDns1, Ipv4Field::kDns2}) {
                p.setAddress(f, {pick(octets), 0, pick(octets), pick(octets)});
            }
            p.setHttpPort(pick(ports));
            p.setRtspPort(pick(ports));
            p.setRunTime(pick(times));
        }));
    }
    return Rows(records);
}

TEST(SortOrder, AgreesWithCompareRowsAndKeepsTiesInPlace) {
    // Lengths of 8, 16 and 21 characters; 21 is the full width of the version field.
    for (const char* longest : {"12345678", "1234567890123456", "123456789012345678901"}) {
        const std::vector<CameraRow> rows = RandomRows(400, longest);
        // Includes columns in which all rows tie, such as the number column; there the order has
        // to come out as 0, 1, 2 and so on, in both directions.
        for (const ColumnSpec& entry : VisibleColumns(true)) {
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(std::string(entry.title) +
                             (ascending ? " ascending, " : " descending, ") + longest);
                const std::vector<std::size_t> order = SortOrder(rows, entry.column, ascending);
                // Sorting a copy and finding each index at its own place rules out duplicates and
                // out-of-range indices.
                std::vector<std::size_t> seen = order;
                std::sort(seen.begin(), seen.end());
                for (std::size_t i = 0; i < seen.size(); ++i) {
                    ASSERT_EQ(seen[i], i) << "not a permutation";
                }
                for (std::size_t i = 1; i < order.size(); ++i) {
                    // The direction is already part of the comparison, so a correct neighbour pair
                    // gives at most 0 whether ascending or descending.
                    const int c = CompareRows(rows[order[i - 1]].record, rows[order[i]].record,
                                              entry.column, ascending);
                    ASSERT_LE(c, 0) << "places " << i - 1 << " and " << i;
                    // Ties keep their original order when descending too, so a descending order is
                    // not simply the ascending one reversed.
                    if (c == 0) {
                        ASSERT_LT(order[i - 1], order[i]) << "equal rows changed places";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
