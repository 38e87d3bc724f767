// The handover report's content: the order of its rows, which journal lines it
// takes (never another camera's), the pairing of requests with outcomes, the
// counts, the plan's differences, and the escaping of everything from outside.
#include "report/report_content.h"

#include <gtest/gtest.h>

#include "protocol/address_text.h"
#include "report/report_csv.h"
#include "report/report_html.h"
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

ReportJournalLine Line(const std::string& time, const MacAddress& mac, const std::string& command,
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
    input.journal = {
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
    const std::vector<ReportJournalLine> lines = input.journal;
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

TEST(ReportContent, AnOutcomeBelongsToTheNewestRequestOpen) {
    ReportInput input;
    input.cameras = {Camera(kMacA, {10, 0, 0, 1})};
    // The first request's program ended before its outcome.
    input.journal = {Line("2026-12-10T08:00:00.000Z", kMacA, "dhcp"),
                     Line("2026-12-11T08:00:00.000Z", kMacA, "dhcp"),
                     Line("2026-12-11T08:00:01.000Z", kMacA, "dhcp", "verified")};
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.changes.size(), 2u);
    EXPECT_EQ(report.changes[0].outcome, kNoOutcome);
    EXPECT_EQ(report.changes[1].outcome, "verified");
}

TEST(ReportContent, AMacChangeBelongsToTheCameraItNamed) {
    ReportInput input;
    input.cameras = {Camera(kMacB, {10, 0, 0, 2})};
    // Asked of the camera while it was still kMacA; it answers as kMacB now.
    input.journal = {
        Line("2026-12-10T08:00:00.000Z", kMacA, "mac_change", {}, {{"mac", Mac(kMacB)}}),
        Line("2026-12-10T08:00:00.500Z", kMacA, "reboot")};
    const Report report = BuildReport(std::move(input));
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_EQ(report.changes[0].command, "mac_change");
    EXPECT_EQ(report.changes[0].asked, "mac=" + Mac(kMacB));
    EXPECT_EQ(report.rows[0].lastChange, "2026-12-10 08:00 mac_change");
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
    input.journal = {Line("2026-12-10T08:00:00.000Z", kMacA, "dhcp", "not verified")};
    input.journal[0].entry.detail = "seen \"<i>\" & more";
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
                       ",10.0.0.1,255.255.255.0,0.0.0.0,0.0.0.0,0.0.0.0,OFF,4.1,,,,\r\n"),
              std::string::npos)
        << csv;
    // A label planted in a plan never runs in the spreadsheet that opens the file.
    EXPECT_NE(csv.find("\r\n'=cmd|' /C calc'!A0," + Mac(kMacB) + ",10.0.0.2,"), std::string::npos)
        << csv;
}

}  // namespace
}  // namespace velmora
