// A handover report of 1,000 cameras with a 10,000-line journal, against a
// plain QTextDocument::print of the same tables into the same kind of PDF.
// Without arguments it runs each variant in a process of its own, so that each
// peak memory is that variant's, one after the other in the same run, prints
// both side by side and fails (exit 1) when the report takes more than 1.2
// times the plain print or peaks at 200 MiB or more.
//
// usage: report_bench                     both, compared
//        report_bench report|print OUT.pdf one, printing "VARIANT ms=N peak_kib=N pages=N"
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "journal/journal_entry.h"
#include "protocol/address_text.h"
#include "report/report_content.h"
#include "report/report_fonts.h"
#include "report/report_html.h"
#include "report/report_pdf.h"

namespace {

using namespace velmora;

constexpr int kCameras = 1000;
constexpr int kChangesPerCamera = 5;  // a request and an outcome line each: 10,000 lines

ReportInput MakeInput() {
    ReportInput input;
    input.facts = {"Bench site",
                   "2026-12-16",
                   "2026-12-16 06:16:01 CET (UTC+01:00)",
                   "2026-12-16 05:16:01 UTC",
                   "bench-pc",
                   "eth0 (10.0.0.1/16)",
                   "1.0.0.1",
                   ""};
    std::string plan = "mac,label\n";
    std::vector<std::pair<JournalEntry, std::string>> lines;
    for (int k = 0; k < kCameras; ++k) {
        SearchPacket record;
        const auto low = static_cast<std::uint8_t>(k & 0xff);
        const auto high = static_cast<std::uint8_t>(k >> 8);
        record.setMacAddress({0x02, 0xC1, 0x00, high, low, 0x00});
        record.setAddress(Ipv4Field::kIpAddress, {10, 0, high, low});
        record.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
        record.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
        record.setAddress(Ipv4Field::kDns1, {10, 0, 0, 2});
        record.setAddress(Ipv4Field::kDns2, {10, 0, 0, 3});
        record.setFirmwareVersion(k % 3 == 0 ? "4.1.9" : "4.1.10");
        record.setRunTime(static_cast<std::uint32_t>(90061 + k));
        input.cameras.push_back({record, {}});
        const std::string mac = FormatMacColumn(record.macAddress());
        plan += mac + ",Floor " + std::to_string(k / 50) + " camera " + std::to_string(k) + "\n";
        for (int change = 0; change < kChangesPerCamera; ++change) {
            JournalEntry request;
            request.time =
                FormatUtcTime(1'797'000'000'000LL + (k * kChangesPerCamera + change) * 1000LL);
            request.program = "velmora-cli";
            request.command = "ip_change";
            request.mac = mac;
            request.before = JournalSettingsOf(record);
            request.asked = {{"ip", FormatDottedAddress(record.ipAddress())}};
            JournalEntry outcome = request;
            outcome.before.clear();
            outcome.asked.clear();
            outcome.result = "verified";
            outcome.detail = "as asked";
            for (JournalEntry* entry : {&request, &outcome}) {
                std::string text = FormatJournalLine(*entry);
                text.pop_back();
                lines.emplace_back(*entry, std::move(text));
            }
        }
    }
    std::set<MacAddress> reported;
    for (const ReportCamera& camera : input.cameras) {
        reported.insert(camera.record.macAddress());
    }
    ReportJournalSieve sieve(std::move(reported), input.facts.since);
    for (const auto& [entry, text] : lines) {
        sieve.Take(entry, text);
    }
    input.journal = std::move(sieve).Finish();
    PlanReadResult read = ReadPlan(plan);
    std::vector<SearchPacket> listed;
    for (const ReportCamera& camera : input.cameras) {
        listed.push_back(camera.record);
    }
    input.plan = CheckPlan(read.plan, listed, {});
    return input;
}

long PeakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    long long ms = -1;
    long long peakKib = -1;
    int pages = 0;
};

Figures RunVariant(const QString& self, const QString& variant, const QString& out) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {variant, out});
    Figures figures;
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitCode() != 0) {
        return figures;
    }
    static const QRegularExpression line(QStringLiteral("ms=(\\d+) peak_kib=(\\d+) pages=(\\d+)"));
    const QRegularExpressionMatch match =
        line.match(QString::fromUtf8(child.readAllStandardOutput()));
    if (match.hasMatch()) {
        figures = {match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                   match.captured(3).toInt()};
    }
    return figures;
}

int Compare(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const Figures print =
        RunVariant(self, QStringLiteral("print"), dir.filePath(QStringLiteral("print.pdf")));
    const Figures report =
        RunVariant(self, QStringLiteral("report"), dir.filePath(QStringLiteral("report.pdf")));
    if (print.ms < 0 || report.ms < 0) {
        std::fprintf(stderr, "report_bench: a variant did not finish\n");
        return 1;
    }
    const double ratio =
        static_cast<double>(report.ms) / static_cast<double>(std::max(print.ms, 1LL));
    std::printf("%d cameras, %d journal lines\n", kCameras, kCameras * kChangesPerCamera * 2);
    std::printf("%-34s %10s %14s %6s\n", "", "ms", "peak MiB", "pages");
    std::printf("%-34s %10lld %14.1f %6s\n", "QTextDocument::print (baseline)", print.ms,
                static_cast<double>(print.peakKib) / 1024.0, "-");
    std::printf("%-34s %10lld %14.1f %6d\n", "report (header, footer, attached)", report.ms,
                static_cast<double>(report.peakKib) / 1024.0, report.pages);
    std::printf("ratio %.2f (at most 1.20), report peak %.1f MiB (under 200)\n", ratio,
                static_cast<double>(report.peakKib) / 1024.0);
    return ratio <= 1.2 && report.peakKib < 200 * 1024 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        return Compare(argc, argv);
    }
    if (argc != 3 || (std::strcmp(argv[1], "report") != 0 && std::strcmp(argv[1], "print") != 0)) {
        std::fprintf(stderr, "usage: report_bench report|print OUT.pdf\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    LoadReportFonts();
    const bool report = std::strcmp(argv[1], "report") == 0;
    ReportInput input = MakeInput();

    const auto start = std::chrono::steady_clock::now();
    int pages = 0;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    const Report built = BuildReport(std::move(input));
    if (report) {
        pages = WriteReportPdf(built, QPageSize::A4, file);
    } else {
        // The same tables, printed as Qt prints any document: its own page
        // numbers, no header, no attachments.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
        QTextDocument document;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        const std::string html = ReportHtml(built, ReportHtmlKind::kPrinted);
        document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
        document.print(&writer);
        pages = document.pageCount();
    }
    file.close();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("%s ms=%lld peak_kib=%ld pages=%d\n", argv[1], static_cast<long long>(ms),
                PeakKib(), pages);
    return 0;
}
