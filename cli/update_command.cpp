#include "cli/update_command.h"

#include <sys/resource.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <iostream>
#include <map>

#include "browser/camera_columns.h"
#include "cli/camera_command.h"
#include "cli/command_line.h"
#include "cli/search_command.h"
#include "commands/command_checks.h"
#include "update/update_orchestration.h"

namespace velmora::cli {
namespace {

// The command line is its own confirmation; messages go to stderr.
class UpdateCommandPrompts final : public UpdatePrompts {
  public:
    bool ConfirmUpdate(int) override { return true; }
    void ShowUpdateMessage(const QString& text) override {
        std::cerr << text.toStdString() << '\n';
    }
    bool ConfirmCancelUpdate() override { return true; }
};

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

std::optional<MacAddress> ParseMacArgument(std::string_view text) {
    if (text.size() != 17) {
        return std::nullopt;
    }
    MacAddress mac{};
    const char separator = text[2];
    if (separator != ':' && separator != '-') {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const int high = nibble(text[3 * i]);
        const int low = nibble(text[3 * i + 1]);
        if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != separator)) {
            return std::nullopt;
        }
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

int RunUpdateCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds the cameras, then uploads a firmware file to the named ones at once, as UPDATE "
        "does, after its checks: no two cameras found may show the same IP or MAC address. A "
        "camera is verified when its upload reached Finish."));
    AddCameraCommandOptions(parser);
    parser.addOption(
        {QStringLiteral("file"), QStringLiteral("The firmware file."), QStringLiteral("FW.bin")});
    parser.addOption({QStringLiteral("progress-port"),
                      QStringLiteral("Port where the cameras send their write progress, 1 to "
                                     "65535."),
                      QStringLiteral("PORT"), QString::number(kWriteProgressPort)});
    parser.addOption({QStringLiteral("connect-timeout-ms"),
                      QStringLiteral("Time-out of connecting to a camera, 1 to 86400000 ms."),
                      QStringLiteral("MS"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("stall-timeout-ms"),
                      QStringLiteral("Time-out of a write that makes no progress, 1 to 86400000 "
                                     "ms."),
                      QStringLiteral("MS"), QStringLiteral("30000")});
    parser.addOption({QStringLiteral("progress-timeout-ms"),
                      QStringLiteral("Time-out of the wait for a camera's write progress, 1 to "
                                     "86400000 ms."),
                      QStringLiteral("MS"), QStringLiteral("120000")});
    parser.addOption({QStringLiteral("stats"),
                      QStringLiteral("Write timing and memory figures to stderr at the end.")});
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("update"))) {
        return *exit;
    }

    CameraCommandOptions options;
    std::int64_t port = 0;
    std::int64_t connectMs = 0;
    std::int64_t stallMs = 0;
    std::int64_t progressMs = 0;
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError) {
        usageError = ReadInRange(parser, QStringLiteral("progress-port"), 1, 65535, port);
    }
    for (const auto& [name, value] :
         {std::pair{"connect-timeout-ms", &connectMs}, std::pair{"stall-timeout-ms", &stallMs},
          std::pair{"progress-timeout-ms", &progressMs}}) {
        if (!usageError) {
            usageError = ReadInRange(parser, QString::fromLatin1(name), 1, kMaxTimeoutMs, *value);
        }
    }
    const QString path = parser.value(QStringLiteral("file"));
    if (!usageError && path.isEmpty()) {
        usageError = "update needs --file";
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    UpdateSettings updateSettings;
    updateSettings.progressPort = static_cast<std::uint16_t>(port);
    updateSettings.timeouts =
        UploadTimeouts{std::chrono::milliseconds(connectMs), std::chrono::milliseconds(stallMs),
                       std::chrono::milliseconds(progressMs)};
    // Refused before the search, so a bad file costs no waiting.
    FirmwareLoad firmware = LoadFirmwareFile(QFile::encodeName(path).toStdString());
    if (firmware.error != FirmwareError::kNone) {
        std::cerr << "velmora-cli: " << firmware.message << '\n';
        return kExitBadUsage;
    }

    CameraSession session(options);
    if (const auto exit = session.Start()) {
        return *exit;
    }
    std::vector<std::size_t> rows;
    if (const auto exit = session.FindNamed(rows)) {
        return *exit;
    }
    CameraTableModel& model = session.model();
    // The window's checks, over every camera found, named or not.
    if (const auto refusal = UpdateRefusal(!path.isEmpty(), model.cameras())) {
        std::cerr << *refusal << '\n';
        return session.Refuse("not sent: " + std::string(*refusal));
    }
    std::sort(rows.begin(), rows.end());  // list order, as a selection is walked

    UpdateCommandPrompts prompts;
    UpdateOrchestration update(model, session.sender(), prompts, updateSettings);
    QEventLoop loop;
    QElapsedTimer clock;
    std::map<MacAddress, CameraUpdateReport> last;  // each camera's latest report
    std::map<std::string, qint64> sentMs;           // per camera, until the request was written
    std::ostream& progress = session.progress();
    QObject::connect(&update, &UpdateOrchestration::cameraReported, &loop,
                     [&](const CameraUpdateReport& report) {
                         const std::string mac = FormatMacColumn(report.mac);
                         progress << mac << ' ' << report.host.toStdString() << ' '
                                  << report.text.toStdString() << std::endl;
                         last.insert_or_assign(report.mac, report);
                         if (report.progress.state == UPDATE_WRITING) {
                             sentMs[mac] = clock.elapsed();
                         }
                     });
    QObject::connect(&update, &UpdateOrchestration::updateEnded, &loop, &QEventLoop::quit);
    clock.start();
    if (!update.StartUpdate(rows, std::move(firmware))) {
        // Its message (the progress listener could not start) is on stderr.
        session.Refuse("not sent: the update could not start");
        return kExitBadUsage;
    }
    if (update.running()) {
        loop.exec();
    }
    const qint64 totalMs = clock.elapsed();

    std::vector<CameraResult> results;
    for (const MacAddress& mac : options.macs) {
        const std::size_t row = model.cameras().FindByMac(mac);
        const SearchPacket* record = row == CameraList::npos ? nullptr : &model.record(row);
        const auto report = last.find(mac);
        if (report != last.end() && report->second.progress.state == UPDATE_FINISH) {
            results.push_back(ResultFor(mac, record, kVerified, "Finish"));
        } else if (report == last.end()) {
            results.push_back(ResultFor(mac, record, kFailed, "no report from its upload"));
        } else {
            const QString& reason = report->second.reason;
            results.push_back(ResultFor(
                mac, record, kFailed,
                reason.isEmpty() ? report->second.text.toStdString() : reason.toStdString()));
        }
    }
    if (parser.isSet(QStringLiteral("stats"))) {
        const qint64 lastSent =
            sentMs.empty() ? -1
                           : std::max_element(sentMs.begin(), sentMs.end(), [](auto& a, auto& b) {
                                 return a.second < b.second;
                             })->second;
        std::cerr << "cameras " << rows.size() << "\nupload_ms " << lastSent << "\nupdate_ms "
                  << totalMs << "\nmax_rss_kb " << PeakRssKb() << '\n';
        for (const auto& [mac, ms] : sentMs) {
            std::cerr << "sent_ms " << mac << ' ' << ms << '\n';
        }
    }
    return session.Finish(results);
}

}  // namespace velmora::cli
