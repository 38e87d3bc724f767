// Runs one firmware rollout against cameras listed by `velmora-camsim
// --print-cameras` and prints what the benchmark needs: one line per camera
// on stdout, timing and memory figures on stderr. Cameras outside 127.0.0.0/8
// are refused: this program only ever talks to simulated cameras.
#include <sys/resource.h>

#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <nlohmann/json.hpp>

#include "browser/camera_columns.h"
#include "mac/mac_text.h"
#include "protocol/address_text.h"
#include "update/rollout.h"

namespace {

using namespace velmora;

constexpr const char* kUsage =
    "usage: rollout_driver --cameras CAMERAS.jsonl --file FW.bin [--count N] [--parallel N]\n"
    "                      [--canary K] [--no-verify] [--back-within-ms MS]\n"
    "                      [--search-every-ms MS]\n";

std::optional<RolloutCamera> CameraOf(const nlohmann::json& camera) {
    if (!camera.is_object() || !camera.contains("ip") || !camera["ip"].is_string() ||
        !camera.contains("mac") || !camera.contains("http_port") || !camera.contains("version") ||
        !camera.contains("run_time")) {
        return std::nullopt;
    }
    const auto address = ParseStrictAddress(camera.at("ip").get<std::string>());
    if (!address || (*address)[0] != 127) {
        return std::nullopt;
    }
    SearchPacket record = SearchPacket::MakeSearchRequest(0);
    record.setOp(PKT_ANSWER);
    record.setMacAddress(ParseMacText(camera.at("mac").get<std::string>()));
    record.setAddress(Ipv4Field::kIpAddress, *address);
    record.setHttpPort(camera.at("http_port").get<std::uint32_t>());
    record.setFirmwareVersion(camera.at("version").get<std::string>());
    record.setRunTime(camera.at("run_time").get<std::uint32_t>());
    return RolloutCamera{record, {}};
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::map<std::string, std::string> values;
    RolloutSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--no-verify") {
            settings.verify = false;
        } else if (name.starts_with("--") && i + 1 < argc) {
            values[name] = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (!values.contains("--cameras") || !values.contains("--file")) {
        std::cerr << kUsage;
        return 2;
    }
    std::size_t limit = static_cast<std::size_t>(-1);
    try {
        settings.parallel = values.contains("--parallel") ? std::stoi(values["--parallel"]) : 0;
        settings.canary = values.contains("--canary") ? std::stoi(values["--canary"]) : 0;
        if (values.contains("--back-within-ms")) {
            settings.backWithin = std::chrono::milliseconds(std::stol(values["--back-within-ms"]));
        }
        if (values.contains("--search-every-ms")) {
            settings.searchEvery =
                std::chrono::milliseconds(std::stol(values["--search-every-ms"]));
        }
        if (values.contains("--count")) {
            limit = std::stoul(values["--count"]);
        }
    } catch (const std::exception&) {
        std::cerr << "rollout_driver: a number is expected\n" << kUsage;
        return 2;
    }

    std::vector<RolloutCamera> cameras;
    std::ifstream listing(values["--cameras"]);
    for (std::string line; cameras.size() < limit && std::getline(listing, line);) {
        std::optional<RolloutCamera> camera;
        try {
            camera = CameraOf(nlohmann::json::parse(line, nullptr, false));
        } catch (const nlohmann::json::exception&) {
            camera.reset();
        }
        if (!camera) {
            std::cerr << "rollout_driver: not a simulated camera on loopback: " << line << '\n';
            return 2;
        }
        cameras.push_back(*camera);
    }
    FirmwareLoad firmware = LoadFirmwareFile(values["--file"]);
    if (firmware.error != FirmwareError::kNone) {
        std::cerr << "rollout_driver: " << firmware.message << '\n';
        return 2;
    }

    SendSocket sender(LocalAddressSource::Fixed({{127, 0, 0, 1}}));
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return 2;
    }
    Rollout rollout(sender, settings);
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastUploadMs = 0;
    QObject::connect(&rollout, &Rollout::cameraStatus, &loop, [&](int, const QString& text) {
        if (text == QStringLiteral("Writing..")) {
            lastUploadMs = clock.elapsed();
        }
    });
    QObject::connect(&rollout, &Rollout::messageRaised, &loop,
                     [](const QString& text) { std::cerr << text.toStdString() << '\n'; });
    QObject::connect(&rollout, &Rollout::rolloutEnded, &loop, &QEventLoop::quit);
    clock.start();
    if (const auto error = rollout.Start(std::move(cameras), std::move(firmware.file))) {
        std::cerr << error->toStdString() << '\n';
        return 2;
    }
    if (rollout.running()) {
        loop.exec();
    }
    const qint64 totalMs = clock.elapsed();
    std::map<std::string_view, int> counts;
    for (const RolloutResult& result : rollout.results()) {
        std::cout << result.mac << ' ' << result.ip << ' ' << RolloutStatusText(result.status)
                  << ' ' << result.detail << ' ' << result.bytes << '\n';
        ++counts[RolloutStatusText(result.status)];
    }
    std::cerr << "cameras " << rollout.results().size() << "\nupload_ms " << lastUploadMs
              << "\ntotal_ms " << totalMs << "\nmax_rss_kb " << PeakRssKb() << '\n';
    for (const auto& [status, count] : counts) {
        std::cerr << "status " << status << ' ' << count << '\n';
    }
    return counts["verified"] + counts["finished"] == static_cast<int>(rollout.results().size())
               ? 0
               : 1;
}
