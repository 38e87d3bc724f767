#include "cli/update_command.h"

#include <sys/resource.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <iostream>
#include <map>

#include "browser/camera_columns.h"
#include "cli/search_command.h"
#include "update/update_orchestration.h"

namespace velmora::cli {
namespace {

// The command line is its own confirmation; messages go to stderr.
class CommandLinePrompts final : public UpdatePrompts {
  public:
    bool ConfirmUpdate(int) override { return true; }
    void ShowUpdateMessage(const QString& text) override {
        std::cerr << text.toStdString() << '\n';
    }
    bool ConfirmCancelUpdate() override { return true; }
};

std::optional<std::chrono::milliseconds> ReadMs(const QCommandLineParser& parser,
                                                const QString& name) {
    bool ok = false;
    const qlonglong value = parser.value(name).toLongLong(&ok);
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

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
        "Finds the cameras, then uploads a firmware file to the named ones at once."));
    parser.addHelpOption();
    AddSearchOptions(parser);
    parser.addOption(
        {QStringLiteral("file"), QStringLiteral("The firmware file."), QStringLiteral("FW.bin")});
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("A camera to update, by MAC address (repeatable)."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("progress-port"),
                      QStringLiteral("Port where the cameras send their write progress."),
                      QStringLiteral("PORT"), QString::number(kWriteProgressPort)});
    parser.addOption({QStringLiteral("connect-timeout-ms"),
                      QStringLiteral("Time-out of connecting to a camera."), QStringLiteral("MS"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("stall-timeout-ms"),
                      QStringLiteral("Time-out of a write that makes no progress."),
                      QStringLiteral("MS"), QStringLiteral("30000")});
    parser.addOption({QStringLiteral("progress-timeout-ms"),
                      QStringLiteral("Time-out of the wait for a camera's write progress."),
                      QStringLiteral("MS"), QStringLiteral("120000")});
    parser.addOption({QStringLiteral("stats"),
                      QStringLiteral("Write timing and memory figures to stderr at the end.")});
    parser.process(arguments);

    SearchSettings settings;
    if (const auto error = ReadSearchSettings(parser, settings)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return 2;
    }
    UpdateSettings updateSettings;
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("progress-port")).toUInt(&portOk);
    const auto connectMs = ReadMs(parser, QStringLiteral("connect-timeout-ms"));
    const auto stallMs = ReadMs(parser, QStringLiteral("stall-timeout-ms"));
    const auto progressMs = ReadMs(parser, QStringLiteral("progress-timeout-ms"));
    if (!portOk || port == 0 || port > 65535 || !connectMs || !stallMs || !progressMs) {
        std::cerr << "velmora-cli: --progress-port takes 1..65535, the time-outs a number of "
                     "milliseconds of at least 1\n";
        return 2;
    }
    updateSettings.progressPort = static_cast<std::uint16_t>(port);
    updateSettings.timeouts = UploadTimeouts{*connectMs, *stallMs, *progressMs};

    std::vector<MacAddress> macs;
    for (const QString& text : parser.values(QStringLiteral("mac"))) {
        const auto mac = ParseMacArgument(text.toStdString());
        if (!mac) {
            std::cerr << "velmora-cli: '" << text.toStdString() << "' is not a MAC address\n";
            return 2;
        }
        if (std::find(macs.begin(), macs.end(), *mac) == macs.end()) {
            macs.push_back(*mac);
        }
    }
    const QString path = parser.value(QStringLiteral("file"));
    if (path.isEmpty() || macs.empty()) {
        std::cerr << "velmora-cli: update needs --file and at least one --mac\n";
        return 2;
    }
    // Refused before the search, so a bad file costs no waiting.
    FirmwareLoad firmware = LoadFirmwareFile(QFile::encodeName(path).toStdString());
    if (firmware.error != FirmwareError::kNone) {
        std::cerr << "velmora-cli: " << firmware.message << '\n';
        return 2;
    }

    SendSocket sender(settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return 2;
    }
    CameraTableModel model(settings.adminMode, ReportingAckSender(sender));
    if (const auto error = RunSearchCycle(sender, model, settings.timing)) {
        std::cerr << *error << '\n';
        return 2;
    }
    std::vector<std::size_t> rows;
    for (const MacAddress& mac : macs) {
        const std::size_t row = model.cameras().FindByMac(mac);
        if (row == CameraList::npos) {
            std::cerr << "velmora-cli: camera " << FormatMacColumn(mac) << " did not answer\n";
            return 2;
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());  // list order, as a selection is walked

    CommandLinePrompts prompts;
    UpdateOrchestration update(model, sender, prompts, updateSettings);
    QEventLoop loop;
    QElapsedTimer clock;
    int finished = 0;
    int failed = 0;
    std::map<std::string, qint64> sentMs;  // per camera, until the request was written
    QObject::connect(&update, &UpdateOrchestration::cameraReported, &loop,
                     [&](const CameraUpdateReport& report) {
                         const std::string mac = FormatMacColumn(report.mac);
                         std::cout << mac << ' ' << report.host.toStdString() << ' '
                                   << report.text.toStdString() << std::endl;
                         if (report.progress.state == UPDATE_WRITING) {
                             sentMs[mac] = clock.elapsed();
                         }
                     });
    QObject::connect(&update, &UpdateOrchestration::updateEnded, &loop, [&](int f, int x) {
        finished = f;
        failed = x;
        loop.quit();
    });
    clock.start();
    if (!update.StartUpdate(rows, std::move(firmware))) {
        return 2;
    }
    if (update.running()) {
        loop.exec();
    }
    const qint64 totalMs = clock.elapsed();
    std::cout << "finished " << finished << " failed " << failed << std::endl;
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
    return failed == 0 && finished == static_cast<int>(rows.size()) ? 0 : 1;
}

}  // namespace velmora::cli
