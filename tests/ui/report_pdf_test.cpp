// The handover report's PDF read back with poppler's tools: it shows every
// word of the HTML report once (a row cut by a page shown on both would be
// twice) with its header and footer on every page, no heading is the last
// line of a page wherever the breaks fall, the attachments are the report's
// bytes, and the paper follows the PC's custom.
#include "report/report_pdf.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "protocol/address_text.h"
#include "report/report_content.h"
#include "report/report_document.h"
#include "report/report_file.h"
#include "report/report_fonts.h"
#include "report/report_html.h"
#include "report/report_journal.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

QByteArray Tool(const char* program, const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromLatin1(program), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

MacAddress MacOf(int k, std::uint8_t kind) {
    return {0x02, kind, 0, 0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
}

// `cameras` answering, each with a firmware of its own (the first page's
// count grows), `missing` planned that did not answer, two changes a camera.
// The report of these cameras, checked against the plan's text.
Report WithPlan(ReportInput input, const std::string& plan) {
    const PlanReadResult read = ReadPlan(plan);
    EXPECT_FALSE(read.failure);
    std::vector<SearchPacket> listed;
    for (const ReportCamera& camera : input.cameras) {
        listed.push_back(camera.record);
    }
    input.plan = CheckPlan(read.plan, listed, {});
    return BuildReport(std::move(input));
}

Report SampleReport(int cameras, int missing) {
    ReportInput input;
    input.facts = {"Yard & <gate>",
                   "2026-12-16",
                   "2026-12-16 06:16:01 CET",
                   "2026-12-16 05:16:01 UTC",
                   "pc-1",
                   "eth0 (10.0.0.1/16)",
                   "1.2.3",
                   ""};
    std::string plan = "mac,label,dns1\n";
    std::set<MacAddress> reported;
    std::vector<std::pair<JournalEntry, std::string>> lines;
    for (int k = 0; k < cameras; ++k) {
        const MacAddress mac = MacOf(k, 0xC1);
        input.cameras.push_back(
            {test::SampleAnswer(mac)
                 .ip({10, 0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)})
                 .version("4.1." + std::to_string(k) + " build " + std::to_string(1000 + k)),
             {}});
        if (k % 4 != 3) {
            plan += FormatMacColumn(mac) + ",Door " + std::to_string(k) + " of the north wing," +
                    (k % 4 == 0 ? "10.0.0.250" : "") + "\n";
        }
        for (const char* result : {"", "verified"}) {
            JournalEntry entry;
            entry.time = FormatUtcTime(1'797'000'000'000LL + k * 1000LL);
            entry.program = "velmora-cli";
            entry.command = "ip_change";
            entry.mac = FormatMacColumn(mac);
            entry.result = result;
            if (*result == '\0') {
                entry.asked = {{"ip", "10.0.0.9"}, {"netmask", "255.255.0.0"}};
            }
            std::string text = FormatJournalLine(entry);
            text.pop_back();
            lines.emplace_back(entry, text);
        }
        reported.insert(mac);
    }
    // The journal as the report reads it.
    ReportJournalSieve sieve(std::move(reported), input.facts.since);
    for (const auto& [entry, text] : lines) {
        sieve.Take(entry, text);
    }
    input.journal = std::move(sieve).Finish();
    for (int k = 0; k < missing; ++k) {
        plan += FormatMacColumn(MacOf(k, 0xEE)) + ",Spare " + std::to_string(k) + ",\n";
    }
    return WithPlan(std::move(input), plan);
}

class ReportPdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(LoadReportFonts());
    }
    QString Write(const Report& report, const char* name) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        m_pages = WriteReportPdf(report, QPageSize::A4, file);
        return path;
    }
    QTemporaryDir m_dir;
    int m_pages = 0;
};

// The words as a reader sees them: ligatures ("ﬁ") as their letters.
std::map<QString, int> WordsOf(const QString& text) {
    std::map<QString, int> words;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& word :
         text.normalized(QString::NormalizationForm_KC).split(space, Qt::SkipEmptyParts)) {
        ++words[word];
    }
    return words;
}

// The HTML report's text: its body without the markup.
QString HtmlWords(const std::string& html) {
    QString text = QString::fromStdString(html.substr(html.find("<body>")));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.replace(tag, QStringLiteral(" "));
    for (const auto& [entity, letter] : {std::pair("&lt;", "<"),
                                         {"&gt;", ">"},
                                         {"&quot;", "\""},
                                         {"&#39;", "'"},
                                         {"&amp;", "&"}}) {
        text.replace(QString::fromLatin1(entity), QString::fromLatin1(letter));
    }
    return text;
}

TEST_F(ReportPdfTest, ShowsEveryWordOfTheHtmlOnceWithHeaderAndFooterOnEveryPage) {
    const Report report = SampleReport(120, 30);
    const QString path = Write(report, "words.pdf");
    ASSERT_GT(m_pages, 5);
    ASSERT_TRUE(report.differences);
    EXPECT_FALSE(report.differences->fields.empty());
    std::map<QString, int> expected =
        WordsOf(HtmlWords(ReportHtml(report, ReportHtmlKind::kStandalone)));
    for (int page = 1; page <= m_pages; ++page) {
        const QString bands = QStringLiteral("%1 %2 page %3 of %4")
                                  .arg(QString::fromStdString(ReportTitle(report)),
                                       QString::fromStdString(report.facts.date))
                                  .arg(page)
                                  .arg(m_pages);
        for (const auto& [word, count] : WordsOf(bands)) {
            expected[word] += count;
        }
    }
    const QString text =
        QString::fromUtf8(Tool("pdftotext", {QStringLiteral("-layout"), path, QStringLiteral("-")}))
            .normalized(QString::NormalizationForm_KC);
    std::map<QString, int> shown = WordsOf(text);
    // The list tables' header rows come again on every page they run on: their
    // words are left out of the count.
    for (const ReportBlock& block : BuildReportDocument(report).blocks) {
        for (const std::string& title : block.table.titles) {
            for (const auto& [word, count] : WordsOf(QString::fromStdString(title))) {
                shown.erase(word);
                expected.erase(word);
            }
        }
    }
    static const QRegularExpression cameraHeader(QStringLiteral(
        "Name\\s+MAC address\\s+IP address\\s+Subnet mask\\s+Gateway\\s+DNS servers\\s+"
        "DHCP\\s+FW Ver.\\s+Version text\\s+Running for\\s+Flags\\s+Last change"));
    static const QRegularExpression journalHeader(
        QStringLiteral("Time\\s+Camera\\s+Change\\s+Result"));
    EXPECT_GT(text.count(cameraHeader), 1);
    EXPECT_GT(text.count(journalHeader), 1);
    QStringList differing;
    for (const auto& [word, count] : expected) {
        if (shown[word] != count) {
            differing << QStringLiteral("%1: %2 in the HTML, %3 in the PDF")
                             .arg(word)
                             .arg(count)
                             .arg(shown[word]);
        }
    }
    for (const auto& [word, count] : shown) {
        if (count > 0 && !expected.contains(word)) {
            differing << QStringLiteral("%1: only in the PDF, %2 times").arg(word).arg(count);
        }
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.join(u'\n').toStdString();
    // The sections in their order.
    qsizetype at = 0;
    for (const char* heading :
         {"Handover report: Yard & <gate>", "Counts", "Signatures", "Cameras", "Plan and site",
          "Planned cameras that did not answer", "Cameras that answered but are not in the plan",
          "Settings that differ from the plan", "Journal: every entry"}) {
        const qsizetype found = text.indexOf(QString::fromUtf8(heading), at);
        EXPECT_GE(found, at) << heading;
        at = std::max(at, found);
    }
}

// Each page's lines, top to bottom, from the words' positions: words whose
// tops lie within a third of a line of each other share a line.
std::vector<std::vector<QString>> PageLines(const QByteArray& bbox) {
    std::vector<std::vector<QString>> pages;
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"([\\d.]+)\">([^<]*)"));
    std::vector<std::pair<double, QString>>* lines = nullptr;
    std::vector<std::vector<std::pair<double, QString>>> found;
    for (const QRegularExpressionMatch& match : item.globalMatch(QString::fromUtf8(bbox))) {
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            lines = &found.emplace_back();
            continue;
        }
        const double top = match.captured(1).toDouble();
        const double height = match.captured(2).toDouble() - top;
        QString word = match.captured(3);
        word.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        auto line = std::find_if(lines->begin(), lines->end(), [&](const auto& known) {
            return std::abs(known.first - top) < height / 3;
        });
        if (line == lines->end()) {
            lines->push_back({top, word});
        } else {
            line->second += QLatin1Char(' ') + word;
        }
    }
    for (auto& page : found) {
        std::sort(page.begin(), page.end());
        std::vector<QString>& texts = pages.emplace_back();
        for (const auto& line : page) {
            texts.push_back(line.second.normalized(QString::NormalizationForm_KC));
        }
    }
    return pages;
}

// One camera of each kind the site owner must be able to tell apart: a change
// verified and still shown, one verified and changed since, one not verified,
// one planned that did not answer; and a firmware as the window shows it.
Report TruthReport() {
    ReportInput input;
    input.facts.date = "2027-01-03";
    const MacAddress shown = MacOf(1, 0xC1);
    const MacAddress moved = MacOf(2, 0xC1);
    const MacAddress failed = MacOf(3, 0xC1);
    input.cameras = {{test::SampleAnswer(shown).ip({10, 0, 0, 9}).version("4552"), {}},
                     {test::SampleAnswer(moved).ip({10, 0, 0, 20}).version("4552"), {}},
                     {test::SampleAnswer(failed).ip({10, 0, 0, 3}).version("4552"), {}}};
    std::string plan = "mac,label\n" + FormatMacColumn(shown) + ",Gate\n" + FormatMacColumn(moved) +
                       ",Yard\n" + FormatMacColumn(failed) + ",Shed\n" +
                       FormatMacColumn(MacOf(4, 0xEE)) + ",Spare\n";
    ReportJournalSieve sieve({shown, moved, failed}, {});
    int second = 0;
    for (const auto& [mac, result] : {std::pair(shown, "verified"), std::pair(moved, "verified"),
                                      std::pair(failed, "not verified")}) {
        for (const char* line : {"", result}) {
            JournalEntry entry;
            entry.time = FormatUtcTime(1'799'000'000'000LL + 1000LL * second++);
            entry.program = "velmora-cli";
            entry.command = "ip_change";
            entry.mac = FormatMacColumn(mac);
            entry.result = line;
            if (*line == '\0') {
                entry.asked = {{"ip", mac == failed ? "10.0.0.30" : "10.0.0.9"}};
            }
            std::string text = FormatJournalLine(entry);
            text.pop_back();
            sieve.Take(entry, text);
        }
    }
    input.journal = std::move(sieve).Finish();
    return WithPlan(std::move(input), plan);
}

TEST_F(ReportPdfTest, SaysWhichCamerasAreVerifiedChangedSinceNotVerifiedAndMissing) {
    const QString path = Write(TruthReport(), "truth.pdf");
    const auto pages =
        PageLines(Tool("pdftotext", {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    ASSERT_FALSE(pages.empty());
    // Page 1: the cameras to look at, each with its reason, then the counts.
    const std::vector<QString>& first = pages.front();
    const auto lineOf = [&first](const QString& start) {
        return std::find_if(first.begin(), first.end(),
                            [&](const QString& line) { return line.startsWith(start); }) -
               first.begin();
    };
    const QString listed[] = {
        QStringLiteral("Cameras to look at"),
        QStringLiteral("Name MAC address Reason"),
        QStringLiteral("Shed %1 ip_change: not verified")
            .arg(QString::fromStdString(FormatMacColumn(MacOf(3, 0xC1)))),
        QStringLiteral("Spare %1 planned, did not answer")
            .arg(QString::fromStdString(FormatMacColumn(MacOf(4, 0xEE)))),
        QStringLiteral("Counts"),
    };
    for (std::size_t k = 0; k < std::size(listed); ++k) {
        ASSERT_LT(lineOf(listed[k]), std::ssize(first)) << listed[k].toStdString();
        EXPECT_EQ(lineOf(listed[k]), lineOf(listed[0]) + static_cast<std::ptrdiff_t>(k))
            << listed[k].toStdString();
    }
    EXPECT_LT(lineOf(QStringLiteral("Changes verified 2 of 3")), std::ssize(first));
    EXPECT_EQ(lineOf(QStringLiteral("Gate")), std::ssize(first));  // verified, still shown
    EXPECT_EQ(lineOf(QStringLiteral("Yard")), std::ssize(first));  // verified; the table says more
    // The camera table: both firmware texts, and each last change as it holds now.
    QString text;
    for (std::size_t page = 1; page < pages.size(); ++page) {
        for (const QString& line : pages[page]) {
            text += line + QLatin1Char('\n');
        }
    }
    // -bbox writes XHTML.
    const QString words = text.simplified()
                              .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                              .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    EXPECT_TRUE(words.contains(QStringLiteral("FW Ver. Version text"))) << words.toStdString();
    EXPECT_EQ(words.count(QStringLiteral(" 11c8 4552 ")), 3) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("changed since: ip 10.0.0.9 -> 10.0.0.20")))
        << words.toStdString();
}

TEST_F(ReportPdfTest, NoHeadingIsTheLastLineOfAPage) {
    // The breaks move a little with every camera more: the first page's count
    // of versions and the plan's lists push the headings over every place.
    int headingsMoved = 0;  // to the top of the next page, where they did not ask for one
    for (int more = 0; more < 48; ++more) {
        SCOPED_TRACE(more);
        const Report report = SampleReport(24 + 3 * more, more);
        QSet<QString> headings;
        QSet<QString> flowing;
        for (const ReportBlock& block : BuildReportDocument(report).blocks) {
            if (block.kind == BlockKind::kHeading || block.kind == BlockKind::kSubheading) {
                headings.insert(QString::fromStdString(block.text));
                if (!block.newPage) {
                    flowing.insert(QString::fromStdString(block.text));
                }
            }
        }
        const QString path = Write(report, "headings.pdf");
        const auto pages =
            PageLines(Tool("pdftotext", {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(m_pages));
        for (std::size_t page = 0; page < pages.size(); ++page) {
            const std::vector<QString>& lines = pages[page];
            // The last line is the footer's.
            ASSERT_GE(lines.size(), 3u);
            EXPECT_TRUE(lines.back().startsWith(QStringLiteral("page ")))
                << lines.back().toStdString();
            const QString& last = lines[lines.size() - 2];
            EXPECT_FALSE(headings.contains(last))
                << "page " << page + 1 << " ends on " << last.toStdString();
            headingsMoved += flowing.contains(lines[1]) ? 1 : 0;
        }
    }
    EXPECT_GT(headingsMoved, 0) << "no break fell next to a heading";
}

TEST_F(ReportPdfTest, AttachesTheJournalLinesAndTheCameraListByteForByte) {
    const Report report = SampleReport(40, 3);
    const QString path = Write(report, "attached.pdf");
    const QString into = m_dir.filePath(QStringLiteral("attached"));
    ASSERT_TRUE(QDir().mkpath(into));
    Tool("pdfdetach", {QStringLiteral("-saveall"), QStringLiteral("-o"), into, path});
    for (const auto& [name, bytes] : {std::pair(kJournalAttachment, &report.journalJsonl),
                                      std::pair(kCamerasAttachment, &report.camerasCsv)}) {
        QFile file(into + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll().toStdString(), *bytes) << name;
    }
    EXPECT_FALSE(report.journalJsonl.empty());
}

TEST(ReportPaper, FollowsTheCustomOfThePcsTerritory) {
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        ReportPaper paper;
    } cases[] = {
        {QLocale::English, QLocale::UnitedStates, ReportPaper::kLetter},
        {QLocale::English, QLocale::Canada, ReportPaper::kLetter},
        {QLocale::French, QLocale::Canada, ReportPaper::kLetter},
        {QLocale::Spanish, QLocale::Mexico, ReportPaper::kLetter},
        {QLocale::Filipino, QLocale::Philippines, ReportPaper::kLetter},
        {QLocale::English, QLocale::UnitedKingdom, ReportPaper::kA4},
        {QLocale::German, QLocale::Germany, ReportPaper::kA4},
        {QLocale::Spanish, QLocale::Spain, ReportPaper::kA4},
        {QLocale::English, QLocale::Australia, ReportPaper::kA4},
        {QLocale::C, QLocale::AnyTerritory, ReportPaper::kA4},
    };
    for (const auto& c : cases) {
        const QLocale locale(c.language, c.territory);
        EXPECT_EQ(ReportPaperOfLocale(locale), c.paper) << locale.name().toStdString();
    }
}

}  // namespace
}  // namespace velmora
