// The handover report's PDF at 100, 1,000 and 5,000 cameras, each with a
// 10,000-line journal, against two baselines in the same run: the same pages
// drawn by a plain QPainter program (report_plain_pdf.cpp) and wkhtmltopdf
// on Velmora's own standalone HTML report. Every run is a process of its own;
// min, median and max of --runs runs (3 unless told), the report's time per
// camera at each size, and exit 1 when the report takes more than 1.5 times
// the plain program or not less than wkhtmltopdf. Not part of the tests.
//
// usage: report_bench [--runs N]                 everything, compared
//        report_bench report|plain|html CAMERAS OUT  one, printing "ms=N pages=N"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "journal/journal_entry.h"
#include "protocol/address_text.h"
#include "report/report_content.h"
#include "report/report_fonts.h"
#include "report/report_html.h"
#include "report/report_journal.h"
#include "report/report_pdf.h"
#include "report_plain_pdf.h"

namespace {

using namespace velmora;

constexpr int kJournalLines = 10000;
constexpr int kSizes[] = {100, 1000, 5000};

ReportInput MakeInput(int cameras) {
    const int changesPerCamera = kJournalLines / 2 / cameras;  // a request and an outcome each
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
    for (int k = 0; k < cameras; ++k) {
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
        for (int change = 0; change < changesPerCamera; ++change) {
            JournalEntry request;
            request.time =
                FormatUtcTime(1'797'000'000'000LL + (k * changesPerCamera + change) * 1000LL);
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
    // The journal as the report reads it: sieved for the reported cameras.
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

struct Timing {
    double ms = -1;
    int pages = 0;
};

QString g_runtime;  // a runtime folder of the run's own, for the children

Timing RunChild(const QString& program, const QStringList& arguments, bool self) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtime);
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    Timing timing;
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "report_bench: %s failed\n", program.toLocal8Bit().constData());
        return timing;
    }
    timing.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (self) {
        static const QRegularExpression line(QStringLiteral("ms=([\\d.]+) pages=(\\d+)"));
        const QRegularExpressionMatch match =
            line.match(QString::fromUtf8(child.readAllStandardOutput()));
        timing = {match.captured(1).toDouble(), match.captured(2).toInt()};
    }
    return timing;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
    bool ok = true;
};

Spread SpreadOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Spread spread{ms.front(), ms[ms.size() / 2], ms.back(), ms.front() >= 0};
    return spread;
}

int Compare(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
    }
    QTemporaryDir dir;
    g_runtime = dir.path();
    double lastMedian = 0;
    int lastCameras = 0;
    const QString self = QCoreApplication::applicationFilePath();
    bool met = true;
    std::printf("%d journal lines; ms over %d runs (min / median / max)\n", kJournalLines, runs);
    std::printf("%8s %-12s %10s %10s %10s %6s\n", "cameras", "variant", "min", "median", "max",
                "pages");
    for (const int cameras : kSizes) {
        const QString count = QString::number(cameras);
        const QString html = dir.filePath(QStringLiteral("report.html"));
        RunChild(self, {QStringLiteral("html"), count, html}, true);
        std::vector<double> report;
        std::vector<double> plain;
        std::vector<double> wkhtml;
        int pages[2] = {0, 0};
        for (int run = 0; run < runs; ++run) {
            const Timing ours = RunChild(
                self, {QStringLiteral("report"), count, dir.filePath(QStringLiteral("r.pdf"))},
                true);
            const Timing base = RunChild(
                self, {QStringLiteral("plain"), count, dir.filePath(QStringLiteral("p.pdf"))},
                true);
            const Timing other =
                RunChild(QStringLiteral("wkhtmltopdf"),
                         {QStringLiteral("--quiet"), QStringLiteral("-O"),
                          QStringLiteral("Landscape"), html, dir.filePath(QStringLiteral("w.pdf"))},
                         false);
            report.push_back(ours.ms);
            plain.push_back(base.ms);
            wkhtml.push_back(other.ms);
            pages[0] = ours.pages;
            pages[1] = base.pages;
        }
        const Spread r = SpreadOf(report);
        const Spread p = SpreadOf(plain);
        const Spread w = SpreadOf(wkhtml);
        std::printf("%8d %-12s %10.1f %10.1f %10.1f %6d\n", cameras, "report", r.min, r.median,
                    r.max, pages[0]);
        std::printf("%8d %-12s %10.1f %10.1f %10.1f %6d\n", cameras, "QPainter", p.min, p.median,
                    p.max, pages[1]);
        std::printf("%8d %-12s %10.1f %10.1f %10.1f %6s\n", cameras, "wkhtmltopdf", w.min, w.median,
                    w.max, "-");
        const double ratio = r.median / std::max(p.median, 0.001);
        std::printf(
            "%8d report/QPainter %.2f (at most 1.50), report/wkhtmltopdf %.3f (under 1), "
            "report per camera %.3f ms\n",
            cameras, ratio, r.median / std::max(w.median, 0.001),
            r.median / static_cast<double>(cameras));
        // Linear: each camera more costs the same, whatever the size.
        if (lastCameras > 0) {
            std::printf("%8d each camera more from %d: %.3f ms\n", cameras, lastCameras,
                        (r.median - lastMedian) / static_cast<double>(cameras - lastCameras));
        }
        lastMedian = r.median;
        lastCameras = cameras;
        met = met && r.ok && p.ok && w.ok && ratio <= 1.5 && r.median < w.median;
    }
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return Compare(argc, argv);
    }
    const std::string variant = argv[1];
    if (variant != "report" && variant != "plain" && variant != "html") {
        std::fprintf(stderr, "usage: report_bench report|plain|html CAMERAS OUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    LoadReportFonts();
    const Report built = BuildReport(MakeInput(std::max(1, std::atoi(argv[2]))));
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 2;
    }
    if (variant == "html") {
        const std::string html = ReportHtml(built, ReportHtmlKind::kStandalone);
        file.write(html.data(), static_cast<qint64>(html.size()));
        return 0;
    }
    // Only the drawing is timed: both variants start from the same report.
    const auto start = std::chrono::steady_clock::now();
    const int pages = variant == "report" ? WriteReportPdf(built, QPageSize::A4, file)
                                          : WritePlainPdf(built, QPageSize::A4, file);
    file.close();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("ms=%.1f pages=%d\n", ms, pages);
    return 0;
}
