// The handover report's content: the order of its rows, which journal lines it
// takes (never another camera's), the pairing of requests with outcomes, the
// counts, the plan's differences, and the escaping of everything from outside.
#include "report/report_content.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "protocol/address_text.h"
#include "report/report_csv.h"
#include "report/report_document.h"
#include "report/report_html.h"
#include "report/report_truth.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

using test::SampleAnswer;

constexpr MacAddress kMacA = {0x02, 0, 0, 0, 0, 0x0A};
constexpr MacAddress kMacB = {0x02, 0, 0, 0, 0, 0x0B};
constexpr MacAddress kMacC = {0x02, 0, 0, 0, 0, 0x0C};
constexpr MacAddress kStranger = {0x02, 0, 0, 0, 0, 0x99};

ReportCamera Camera(const MacAddress& mac, const Ipv4Address& ip,
                    const std::string& version = "1") {
    return {SampleAnswer(mac).ip(ip).version(version).netMask({255, 255, 255, 0}), {}};
}

std::string Mac(const MacAddress& mac) {
    return FormatMacColumn(mac);
}

// A journal line as parsed and as stored (without its line feed).
struct JournalLine {
    JournalEntry entry;
    std::string text;
};

JournalLine Line(const std::string& time, const MacAddress& mac, const std::string& command,
                 const std::string& result = {}, JournalSettings asked = {}) {
    JournalEntry entry;
    entry.time = time;
    entry.program = "velmora-cli";
    entry.command = command;
    entry.mac = Mac(mac);
    entry.asked = std::move(asked);
    entry.result = result;
    std::string text = FormatJournalLine(entry);
    text.pop_back();
    return {entry, text};
}

// The journal as the report's reader keeps it for these cameras since the day.
ReportJournalPart Sieved(const ReportInput& input, const std::vector<JournalLine>& lines,
                         std::size_t cap = kJournalAttachmentCap) {
    std::set<MacAddress> reported;
    for (const ReportCamera& camera : input.cameras) {
        reported.insert(camera.record.macAddress());
    }
    ReportJournalSieve sieve(reported, input.facts.since, cap);
    for (const JournalLine& line : lines) {
        sieve.Take(line.entry, line.text);
    }
    return std::move(sieve).Finish();
}

PlanCheck CheckOf(const std::string& planText, const std::vector<ReportCamera>& cameras) {
    const PlanReadResult read = ReadPlan(planText);
    EXPECT_FALSE(read.failure);
    std::vector<SearchPacket> listed;
    for (const ReportCamera& camera : cameras) {
        listed.push_back(camera.record);
    }
    return CheckPlan(read.plan, listed, {});
}

TEST(ReportContent, RowsGoByLabelNaturallyThenUnlabelledByAddress) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 20}), Camera(kMacB, {10, 0, 0, 3}),
                     Camera(kMacC, {10, 0, 0, 100}), Camera({2, 0, 0, 0, 0, 0x0D}, {10, 0, 0, 9}),
                     Camera({2, 0, 0, 0, 0, 0x0E}, {10, 0, 0, 8})};
    input.plan = CheckOf("mac,label\n" + Mac(kMacA) + ",Door 10\n" + Mac(kMacC) + ",Door 2\n" +
                             "02:00:00:00:00:0D,Door 2\n",
                         input.cameras);
    const Report report = BuildReport(std::move(input));
    std::vector<std::string> shown;
    for (const ReportRow& row : report.rows) {
        shown.push_back(row.label + "@" + row.ip);
    }
    // "Door 2" twice: the address settles it, numerically (9 before 100).
    EXPECT_EQ(shown, (std::vector<std::string>{"Door 2@10.0.0.9", "Door 2@10.0.0.100",
                                               "Door 10@10.0.0.20", "@10.0.0.3", "@10.0.0.8"}));
}

TEST(ReportContent, NaturalOrderComparesDigitRunsByValue) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"Door 2", "Door 10", true},  {"Door 10", "Door 2", false},
        {"Door 02", "Door 10", true}, {"A", "B", true},
        {"Door", "Door 1", true},     {"Door 1", "Door", false},
        {"x9y", "x10a", true},        {"same", "same", false},
        {"4.1.9", "4.1.10", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(ReportContent, JournalKeepsOnlyTheReportedCamerasSinceTheDay) {
    ReportInput input;
    input.facts.since = "2026-12-10";
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}), Camera(kMacB, {10, 0, 0, 2})};
    const std::vector<JournalLine> lines = {
        Line("2026-12-01T08:00:00.000Z", kMacA, "dhcp"),              // before the day
        Line("2026-12-01T08:00:02.000Z", kMacA, "dhcp", "verified"),  // its outcome
        Line("2026-12-10T08:00:00.000Z", kStranger, "ip_change"),     // another customer's
        Line("2026-12-10T08:00:01.000Z", kMacA, "ip_change"),         // a change of A
        Line("2026-12-10T08:00:01.500Z", kStranger, "ip_change", "verified"),
        Line("2026-12-10T08:00:02.000Z", kMacB, "reboot"),  // B: no outcome ever
        Line("2026-12-10T08:00:03.000Z", kMacA, "ip_change", "not verified"),
        Line("2026-12-11T09:00:00.000Z", kMacA, "dhcp"),  // A again, verified
        Line("2026-12-11T09:00:01.000Z", kMacA, "dhcp", "verified"),
    };
    input.journal = Sieved(input, lines);
    const Report report = BuildReport(std::move(input));

    std::string expected;
    for (const std::size_t k : {3u, 5u, 6u, 7u, 8u}) {
        expected += lines[k].text + "\n";
    }
    EXPECT_EQ(report.journalJsonl, expected);
    EXPECT_EQ(report.journalJsonl.find(Mac(kStranger)), std::string::npos);

    ASSERT_EQ(report.changes.size(), 3u);
    EXPECT_EQ(report.changes[0].command, "ip_change");
    EXPECT_EQ(report.changes[0].outcome, "not verified");
    EXPECT_EQ(report.changes[1].mac, Mac(kMacB));
    EXPECT_EQ(report.changes[1].outcome, kNoOutcome);
    EXPECT_EQ(report.changes[2].outcome, "verified");
    EXPECT_EQ(report.counts.changes, 3u);
    EXPECT_EQ(report.counts.verified, 1u);

    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[0].lastChange, "2026-12-11 09:00 dhcp");
    EXPECT_EQ(report.rows[0].lastOutcome, "verified");
    EXPECT_EQ(report.rows[1].lastOutcome, kNoOutcome);
}

// The pages say the journal's changes by name at the PC's local time, under
// plain headings; the attachments keep the journal's words and UTC.
TEST(ReportContent, ThePagesSayChangesByNameInLocalTimeAndTheAttachmentsKeepUtc) {
    for (const std::string since : {"2026-12-10", ""}) {
        ReportInput input;
        input.facts.since = since;
        input.facts.utcOffsetMinutes = 60;
        input.cameras = {Camera(kMacA, {10, 0, 0, 1})};
        input.journal =
            Sieved(input, {Line("2026-12-10T23:30:00.000Z", kMacA, "ip_change"),
                           Line("2026-12-10T23:30:01.000Z", kMacA, "ip_change", "verified")});
        const Report report = BuildReport(std::move(input));
        const std::string html = ReportHtml(report, ReportHtmlKind::kStandalone);
        const bool allDays = since.empty();
        for (const std::string& shown :
             {std::string("11 Dec 2026, 00:30 UTC+1 IP change"), std::string("IP change"),
              std::string(allDays ? "Changes recorded in the journal"
                                  : "Changes since 10 Dec 2026"),
              std::string(allDays ? "Journal: every entry" : "Journal since 10 Dec 2026")}) {
            EXPECT_NE(html.find(shown), std::string::npos) << shown;
        }
        for (const char* hidden : {"ip_change", "2026-12-10T23", "every day", "2026-12-10 23"}) {
            EXPECT_EQ(html.find(hidden), std::string::npos) << hidden;
        }
        EXPECT_NE(report.camerasCsv.find("2026-12-10 23:30 ip_change"), std::string::npos);
        EXPECT_NE(report.journalJsonl.find("\"time\":\"2026-12-10T23:30:00.000Z\""),
                  std::string::npos);
    }
}

// Past the cap the attachment holds the newest lines that fit, byte for byte,
// and the report says how many earlier ones it left out; the list keeps every change.
TEST(ReportContent, TheAttachmentKeepsTheNewestLinesThatFitTheCap) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1})};
    std::vector<JournalLine> lines;
    for (int k = 0; k < 5; ++k) {
        lines.push_back(Line("2026-12-1" + std::to_string(k) + "T08:00:00.000Z", kMacA,
                             k % 2 == 0 ? "dhcp" : "ip_change"));
    }
    lines[2].entry.label = "a longer line than the others";
    lines[2].text = FormatJournalLine(lines[2].entry);
    lines[2].text.pop_back();
    const auto bytes = [&](std::size_t from) {
        std::string text;
        for (std::size_t k = from; k < lines.size(); ++k) {
            text += lines[k].text + "\n";
        }
        return text;
    };
    const struct {
        std::size_t cap;
        std::size_t leftOut;
    } cases[] = {
        {bytes(0).size(), 0},     {bytes(0).size() - 1, 1}, {bytes(3).size(), 3},
        {bytes(3).size() + 1, 3}, {bytes(4).size() - 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        ReportInput capped = input;
        capped.journal = Sieved(capped, lines, c.cap);
        const Report report = BuildReport(std::move(capped));
        EXPECT_EQ(report.journalJsonl, bytes(c.leftOut));
        EXPECT_EQ(report.changes.size(), lines.size());
        if (c.leftOut == 0) {
            EXPECT_EQ(report.journalLeftOut, "");
            continue;
        }
        const std::string said = "it leaves out " + std::to_string(c.leftOut) +
                                 (c.leftOut == 1 ? " earlier line." : " earlier lines.");
        EXPECT_NE(report.journalLeftOut.find(said), std::string::npos) << report.journalLeftOut;
        EXPECT_NE(ReportHtml(report, ReportHtmlKind::kPrinted).find(said), std::string::npos);
    }
}

// Only the day's lines are listed and attached, yet a camera's last change
// of an earlier day still names its row, with an outcome written since.
TEST(ReportContent, ALastChangeBeforeTheDayStillNamesItsRow) {
    ReportInput input;
    input.facts.since = "2026-12-10";
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}), Camera(kMacB, {10, 0, 0, 2})};
    const std::vector<JournalLine> lines = {
        Line("2026-11-30T08:00:00.000Z", kMacA, "ip_change"),  // superseded
        Line("2026-12-01T08:00:00.000Z", kMacA, "dhcp"),
        Line("2026-12-01T08:00:01.000Z", kMacA, "dhcp", "verified"),
        Line("2026-12-05T08:00:00.000Z", kMacB, "reboot"),
        Line("2026-12-10T08:00:00.000Z", kMacB, "reboot", "not verified"),
        Line("2026-12-10T09:00:00.000Z", kMacA, "ip_change", "verified"),  // the 11-30 request's
    };
    input.journal = Sieved(input, lines);
    const Report report = BuildReport(std::move(input));
    EXPECT_TRUE(report.changes.empty());
    EXPECT_EQ(report.journalJsonl, lines[4].text + "\n" + lines[5].text + "\n");
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[0].lastChange, "2026-12-01 08:00 dhcp");
    EXPECT_EQ(report.rows[0].lastOutcome, "verified");
    EXPECT_EQ(report.rows[1].lastChange, "2026-12-05 08:00 reboot");
    EXPECT_EQ(report.rows[1].lastOutcome, "not verified");
}

TEST(ReportContent, AnOutcomeBelongsToTheNewestRequestOpen) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1})};
    // The first request's program ended before its outcome.
    input.journal = Sieved(input, {Line("2026-12-10T08:00:00.000Z", kMacA, "dhcp"),
                                   Line("2026-12-11T08:00:00.000Z", kMacA, "dhcp"),
                                   Line("2026-12-11T08:00:01.000Z", kMacA, "dhcp", "verified")});
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.changes.size(), 2u);
    EXPECT_EQ(report.changes[0].outcome, kNoOutcome);
    EXPECT_EQ(report.changes[1].outcome, "verified");
}

TEST(ReportContent, AMacChangeBelongsToTheCameraItNamed) {
    ReportInput input;
    input.cameras = {Camera(kMacB, {10, 0, 0, 2})};
    // Asked of the camera while it was still kMacA; it answers as kMacB now.
    input.journal = Sieved(
        input, {Line("2026-12-10T08:00:00.000Z", kMacA, "mac_change", {}, {{"mac", Mac(kMacB)}}),
                Line("2026-12-10T08:00:00.500Z", kMacA, "reboot")});
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_EQ(report.changes[0].command, "mac_change");
    EXPECT_EQ(report.changes[0].asked, "mac=" + Mac(kMacB));
    EXPECT_EQ(report.rows[0].lastChange, "2026-12-10 08:00 mac_change");
}

// A verified change's outcome holds while the camera shows what it set; what
// differs is named, and a change that was not verified set nothing to check.
TEST(ReportTruth, ChangedSinceNamesWhatTheCameraNoLongerShows) {
    const SearchPacket camera = SampleAnswer(kMacA)
                                    .ip({10, 0, 0, 20})
                                    .netMask({255, 255, 255, 0})
                                    .version("4552")
                                    .modeFlags(MODE_DHCP);
    const struct {
        const char* name;
        JournalSettings asked;
        std::string outcome;
        std::string changedSince;
    } cases[] = {
        {"still shown", {{"ip", "10.0.0.20"}, {"netmask", "255.255.255.0"}}, "verified", ""},
        {"address moved", {{"ip", "10.0.0.9"}}, "verified", "ip 10.0.0.9 -> 10.0.0.20"},
        {"two keys",
         {{"ip", "10.0.0.9"}, {"dhcp", "off"}},
         "verified",
         "dhcp off -> on, ip 10.0.0.9 -> 10.0.0.20"},
        {"not verified", {{"ip", "10.0.0.9"}}, "not verified", ""},
        {"no outcome", {{"ip", "10.0.0.9"}}, kNoOutcome, ""},
        {"mac in another spelling", {{"mac", "02-00-00-00-00-0a"}}, "verified", ""},
        {"mac moved", {{"mac", Mac(kMacB)}}, "verified", "mac " + Mac(kMacB) + " -> " + Mac(kMacA)},
        {"firmware file", {{"firmware", "cam-11c9.bin"}}, "verified", ""},
        {"version", {{"version", "4553"}}, "verified", "version 4553 -> 4552"},
        {"nothing asked", {}, "verified", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangedSinceText(c.asked, c.outcome, camera), c.changedSince);
    }
}

// The row and the document: the outcome while it holds, "changed since" after.
TEST(ReportContent, ALastChangeTheCameraNoLongerShowsSaysChangedSince) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 9}), Camera(kMacB, {10, 0, 0, 20})};
    input.journal = Sieved(
        input, {Line("2026-12-10T08:00:00.000Z", kMacA, "ip_change", {}, {{"ip", "10.0.0.9"}}),
                Line("2026-12-10T08:00:01.000Z", kMacA, "ip_change", "verified"),
                Line("2026-12-10T08:00:02.000Z", kMacB, "ip_change", {}, {{"ip", "10.0.0.9"}}),
                Line("2026-12-10T08:00:03.000Z", kMacB, "ip_change", "verified")});
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[0].changedSince, "");
    EXPECT_EQ(report.rows[1].changedSince, "ip 10.0.0.9 -> 10.0.0.20");
    std::vector<BlockCell> lastChange;
    for (const ReportBlock& block : BuildReportDocument(report).blocks) {
        const auto& titles = block.table.titles;
        const auto column = std::find(titles.begin(), titles.end(), "Last change");
        if (column != titles.end()) {
            for (const auto& row : block.table.rows) {
                lastChange.push_back(row[static_cast<std::size_t>(column - titles.begin())]);
            }
        }
    }
    ASSERT_EQ(lastChange.size(), 2u);
    EXPECT_EQ(lastChange[0].second, "verified");
    EXPECT_EQ(lastChange[1].second, "changed since: ip 10.0.0.9 -> 10.0.0.20");
}

// The window's firmware column beside the camera's own text, so the one the
// installer saw on screen is found in the report.
TEST(ReportContent, FirmwareShowsTheWindowsColumnAndTheCamerasText) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}, "4552")};
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].firmwareColumn, "11c8");
    EXPECT_EQ(report.rows[0].firmware, "4552");
}

// The blocks of the first page up to the signatures, as "kind: text" lines,
// the tables' rows as their cells.
std::vector<std::string> FirstPageOf(const Report& report) {
    std::vector<std::string> lines;
    for (const ReportBlock& block : BuildReportDocument(report).blocks) {
        if (block.kind == BlockKind::kHeading && block.text == "Signatures") {
            break;
        }
        if (block.kind != BlockKind::kTable) {
            lines.push_back(block.text);
            continue;
        }
        for (const auto& row : block.table.rows) {
            std::string line = row.front().first;
            for (std::size_t k = 1; k < row.size(); ++k) {
                line += " | " + row[k].first;
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Page 1 names each camera not verified, flagged or missing, with every reason,
// before the counts; the counts say what they count.
TEST(ReportContent, TheFirstPageNamesTheCamerasToLookAtBeforeTheCounts) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}), Camera(kMacB, {10, 0, 0, 2}),
                     Camera(kMacC, {10, 0, 0, 3})};
    input.cameras[2].flags.sameIp = true;
    input.plan = CheckOf("mac,label\n" + Mac(kMacA) + ",Gate\n" + Mac(kMacB) + ",Yard\n" +
                             Mac(kStranger) + ",Shed\n",
                         input.cameras);
    input.journal = Sieved(input, {Line("2026-12-10T08:00:00.000Z", kMacA, "dhcp"),
                                   Line("2026-12-10T08:00:01.000Z", kMacA, "dhcp", "verified"),
                                   Line("2026-12-10T09:00:00.000Z", kMacB, "dhcp"),
                                   Line("2026-12-10T09:00:01.000Z", kMacB, "dhcp", "not verified"),
                                   Line("2026-12-10T10:00:00.000Z", kMacC, "reboot")});
    const Report report = BuildReport(std::move(input));
    const std::vector<std::string> page = FirstPageOf(report);
    const auto at = [&page](const std::string& line) {
        return std::find(page.begin(), page.end(), line) - page.begin();
    };
    const std::vector<std::string> expected = {
        "Cameras to look at", "Yard | " + Mac(kMacB) + " | dhcp: not verified",
        " | " + Mac(kMacC) + " | reboot: no outcome recorded; flagged: same_ip",
        "Shed | " + Mac(kStranger) + " | planned, did not answer", "Counts"};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_LT(at(expected[k]), std::ssize(page)) << expected[k];
        EXPECT_EQ(at(expected[k]), at(expected[0]) + static_cast<std::ptrdiff_t>(k));
    }
    EXPECT_LT(at("Changes verified | 1 of 3"), std::ssize(page));
}

// A long list shows its first 20 and says how many more there are; none at all is said too.
TEST(ReportContent, TheFirstPageListStopsAtTwentyAndCountsTheRest) {
    for (const int missing : {0, 20, 21, 45}) {
        SCOPED_TRACE(missing);
        ReportInput input;
        input.cameras = {Camera(kMacA, {10, 0, 0, 1})};
        std::string plan = "mac,label\n" + Mac(kMacA) + ",Gate\n";
        for (int k = 0; k < missing; ++k) {
            plan += Mac({0x02, 0xEE, 0, 0, 0, static_cast<std::uint8_t>(k)}) + ",Spare " +
                    std::to_string(k) + "\n";
        }
        input.plan = CheckOf(plan, input.cameras);
        const std::vector<std::string> page = FirstPageOf(BuildReport(std::move(input)));
        const auto count = std::count_if(page.begin(), page.end(), [](const std::string& line) {
            return line.find("planned, did not answer") != std::string::npos;
        });
        EXPECT_EQ(count, std::min(missing, 20));
        const bool more = std::find(page.begin(), page.end(),
                                    "and " + std::to_string(missing - 20) + " more.") != page.end();
        EXPECT_EQ(more, missing > 20);
        const bool none =
            std::find(page.begin(), page.end(),
                      "Every planned camera answered, none is flagged and every change was "
                      "verified.") != page.end();
        EXPECT_EQ(none, missing == 0);
    }
}

TEST(ReportContent, CountsByFirmwareAndFlags) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}, "4.1.10"), Camera(kMacB, {10, 0, 0, 1}, "4.1.9"),
                     Camera(kMacC, {10, 0, 0, 3}, "4.1.10")};
    input.cameras[0].flags.sameIp = true;
    input.cameras[1].flags.sameIp = true;
    input.cameras[1].flags.twoCards = true;
    const Report report = BuildReport(std::move(input));
    EXPECT_EQ(report.counts.cameras, 3u);
    EXPECT_EQ(report.counts.flagged, 2u);
    ASSERT_EQ(report.counts.byFirmware.size(), 2u);
    EXPECT_EQ(report.counts.byFirmware[0].version, "4.1.9");
    EXPECT_EQ(report.counts.byFirmware[0].cameras, 1u);
    EXPECT_EQ(report.counts.byFirmware[1].version, "4.1.10");
    EXPECT_EQ(report.counts.byFirmware[1].cameras, 2u);
    EXPECT_EQ(report.rows[0].flags, "same_ip");
    EXPECT_EQ(report.rows[1].flags, "same_ip, two_cards");
}

TEST(ReportContent, DifferencesNameMissingUnplannedAndDifferingFields) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}), Camera(kMacB, {10, 0, 0, 2})};
    input.plan =
        CheckOf("mac,label,ip\n" + Mac(kMacA) + ",Gate,10.0.0.7\n" + Mac(kMacC) + ",Yard,\n",
                input.cameras);
    const Report report = BuildReport(std::move(input));
    ASSERT_TRUE(report.differences);
    ASSERT_EQ(report.differences->missing.size(), 1u);
    EXPECT_EQ(report.differences->missing[0].mac, Mac(kMacC));
    EXPECT_EQ(report.differences->missing[0].label, "Yard");
    EXPECT_EQ(report.differences->missing[0].line, 3u);
    ASSERT_EQ(report.differences->unplanned.size(), 1u);
    EXPECT_EQ(report.differences->unplanned[0].mac, Mac(kMacB));
    ASSERT_EQ(report.differences->fields.size(), 1u);
    EXPECT_EQ(report.differences->fields[0].field, "ip");
    EXPECT_EQ(report.differences->fields[0].site, "10.0.0.1");
    EXPECT_EQ(report.differences->fields[0].plan, "10.0.0.7");
}

TEST(ReportContent, EveryTextFromOutsideIsEscaped) {
    ReportInput input;
    input.facts.site = "Site <script>alert(1)</script>";
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}, "<b>9</b>")};
    input.plan = CheckOf(
        "mac,label\n" + Mac(kMacA) + ",\"<img src=http://example.invalid/x.png onerror=x()>\"\n",
        input.cameras);
    JournalLine outcome = Line("2026-12-10T08:00:00.000Z", kMacA, "dhcp", "not verified");
    outcome.entry.detail = "seen \"<i>\" & more";
    input.journal = Sieved(input, {Line("2026-12-10T07:59:59.000Z", kMacA, "dhcp"), outcome});
    const Report report = BuildReport(std::move(input));
    for (const ReportHtmlKind kind : {ReportHtmlKind::kPrinted, ReportHtmlKind::kStandalone}) {
        const std::string html = ReportHtml(report, kind);
        for (const char* raw : {"<script", "<img", "<b>9", "<i>"}) {
            EXPECT_EQ(html.find(raw), std::string::npos) << raw;
        }
        EXPECT_NE(html.find("&lt;img src=http://example.invalid/x.png onerror=x()&gt;"),
                  std::string::npos);
        EXPECT_NE(html.find("&lt;b&gt;9&lt;/b&gt;"), std::string::npos);
        EXPECT_NE(html.find("Site &lt;script&gt;"), std::string::npos);
    }
    // A control character or a byte that is not UTF-8 cannot break the file either.
    EXPECT_EQ(HtmlText("a\x1b[31m\xff"), "a\\x1b[31m\xEF\xBF\xBD");
}

TEST(ReportContent, CamerasCsvQuotesAndGuardsWhatNeedsIt) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1}, "4.1"), Camera(kMacB, {10, 0, 0, 2}, "4.1")};
    input.plan = CheckOf("mac,label\n" + Mac(kMacA) + ",\"Gate \"\"north\"\", left\"\n" +
                             Mac(kMacB) + ",=cmd|' /C calc'!A0\n",
                         input.cameras);
    const Report report = BuildReport(std::move(input));
    const std::string& csv = report.camerasCsv;
    EXPECT_TRUE(csv.starts_with(std::string(kReportCsvHeader) + "\r\n")) << csv;
    EXPECT_NE(csv.find("\r\n\"Gate \"\"north\"\", left\"," + Mac(kMacA) +
                       ",10.0.0.1,255.255.255.0,0.0.0.0,0.0.0.0,0.0.0.0,OFF,4.1,,,,,,,,,,\r\n"),
              std::string::npos)
        << csv;
    // A label planted in a plan never runs in the spreadsheet that opens the file.
    EXPECT_NE(csv.find("\r\n'=cmd|' /C calc'!A0," + Mac(kMacB) + ",10.0.0.2,"), std::string::npos)
        << csv;
}

// The cameras table of the pages, as "title=first/second" per cell of each row.
std::vector<std::map<std::string, std::string>> CameraCellsOf(const Report& report) {
    std::vector<std::map<std::string, std::string>> rows;
    for (const ReportBlock& block : BuildReportDocument(report).blocks) {
        const auto& titles = block.table.titles;
        if (std::find(titles.begin(), titles.end(), "Running for") == titles.end()) {
            continue;
        }
        for (const auto& row : block.table.rows) {
            auto& cells = rows.emplace_back();
            for (std::size_t k = 0; k < titles.size() && k < row.size(); ++k) {
                cells[titles[k]] = row[k].first + "/" + row[k].second;
            }
        }
    }
    return rows;
}

// Which protocols each camera answered by and what ONVIF said of it, in the
// attachment's last columns and the pages' table; a MAC ONVIF did not give is
// never shown as one, in the table nor in the plan's differences.
TEST(ReportContent, SaysWhichCamerasSpeakOnvifAndWhatTheySaid) {
    const struct {
        const char* name;
        MacAddress mac;
        ReportSources about;
        std::string macCell;
        std::string versionCell;  // the version text, then the maker and model
        std::string csvTail;      // from "sources" on
    } cases[] = {
        {"velmora",
         kMacA,
         {"velmora", "", "", "", "", "", false},
         Mac(kMacA) + "/",
         "4.1/",
         "velmora,,,,,"},
        {"dual",
         kMacB,
         {"velmora+onvif", "Acme", "Dome 3000", "SN1", "cam-b", "-4", false},
         Mac(kMacB) + "/",
         "4.1/Acme Dome 3000",
         "velmora+onvif,Acme,Dome 3000,SN1,cam-b,-4"},
        {"onvif only",
         kMacC,
         {"onvif", "Acme", "", "", "", "0", false},
         Mac(kMacC) + "/",
         "4.1/Acme",
         "onvif,Acme,,,,0"},
        {"endpoint keyed",
         {0x03, 0, 0, 0, 0, 0x77},
         {"onvif", "", "", "", "", "", true},
         "MAC unknown: needs credentials/",
         "4.1/",
         "onvif,,,,,"},
    };
    ReportInput input;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        input.cameras.push_back(
            Camera(cases[k].mac, {10, 0, 0, static_cast<std::uint8_t>(k + 1)}, "4.1"));
        input.cameras.back().about = cases[k].about;
    }
    input.plan = CheckOf("mac,label\n" + Mac(kMacA) + ",Gate\n", input.cameras);
    const Report report = BuildReport(std::move(input));

    const std::string& csv = report.camerasCsv;
    ASSERT_TRUE(csv.starts_with(
        "label,mac,ip,netmask,gateway,dns1,dns2,dhcp,firmware,run_time,flags,last_change,"
        "last_outcome,sources,maker,model,serial,hostname,clock_offset_s\r\n"))
        << csv;
    const auto cells = CameraCellsOf(report);
    ASSERT_EQ(cells.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        // Rows go Gate first, then by address: the order of the cases.
        const std::string ip = "10.0.0." + std::to_string(k + 1);
        EXPECT_EQ(report.rows[k].ip, ip);
        EXPECT_NE(csv.find("," + ip + ",255.255.255.0,0.0.0.0,0.0.0.0,0.0.0.0,OFF,4.1,,,,," +
                           c.csvTail + "\r\n"),
                  std::string::npos)
            << csv;
        EXPECT_EQ(cells[k].at("MAC address"), c.macCell);
        EXPECT_EQ(cells[k].at("Version text"), c.versionCell);
        EXPECT_EQ(cells[k].at("Source"), std::string(c.about.sources) + "/");
    }
    ASSERT_TRUE(report.differences);
    std::vector<std::string> unplanned;
    for (const UnplannedCamera& camera : report.differences->unplanned) {
        unplanned.push_back(camera.mac);
    }
    EXPECT_EQ(unplanned,
              (std::vector<std::string>{Mac(kMacB), Mac(kMacC), "MAC unknown: needs credentials"}));
    const std::string html = ReportHtml(report, ReportHtmlKind::kStandalone);
    EXPECT_EQ(html.find(Mac(cases[3].mac)), std::string::npos);
    EXPECT_NE(html.find("<th>Source</th>"), std::string::npos);
}

}  // namespace
}  // namespace velmora
