#include "cli/update_command.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include "cameras/camera_columns.h"
#include "cli/camera_command.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/rollout_progress.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "commands/command_checks.h"
#include "operations/firmware_rollout.h"
#include "plan/plan_file.h"

namespace velmora::cli {
namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Labels by MAC column text from a plan file; the message when it cannot be read.
std::optional<std::string> ReadPlanLabels(const QString& path,
                                          std::map<std::string, std::string>& labels) {
    const PlanReadResult read = ReadPlanFile(QFile::encodeName(path).toStdString());
    if (read.failure) {
        return path.toStdString() + ": " + FormatPlanIssue(*read.failure);
    }
    for (const PlanRow& row : read.plan.rows) {
        const auto mac = ParseStrictMac(row.field(PlanField::kMac));
        if (mac && !row.field(PlanField::kLabel).empty()) {
            labels[FormatMacColumn(*mac)] = row.field(PlanField::kLabel);
        }
    }
    return std::nullopt;
}

CameraResult FirmwareResultOf(const CameraOutcome& outcome) {
    CameraResult result = ResultOf(outcome);
    const FirmwareFacts facts = outcome.firmware.value_or(FirmwareFacts{});
    // The label, when there is one, goes last, after the firmware's keys.
    result.extra.erase("label");
    result.extra["old_version"] = facts.oldVersion;
    result.extra["new_version"] = facts.newVersion;
    result.extra["bytes"] = facts.bytes;
    result.extra["seconds"] = std::round(facts.seconds * 1000.0) / 1000.0;
    if (!outcome.label.empty()) {
        result.extra["label"] = outcome.label;
    }
    return result;
}

}  // namespace

int RunUpdateCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds the cameras, then uploads a firmware file to the named ones, after the window's "
        "checks: no two cameras found may show the same IP or MAC address. At most --parallel "
        "uploads run at once (the others show Wait); the first --canary cameras in --mac order "
        "go alone first, and the rest start only when every canary is verified, otherwise they "
        "are skipped. After its upload's Finish and its reboot each camera is searched for "
        "(one request every 2 s) until it answers by MAC or --back-within-ms passes: verified "
        "when it restarted and its version changed (OLD -> NEW); otherwise not verified or not "
        "back. Statuses: verified, not verified, not back, failed, skipped; finished under "
        "--no-verify. Exit 0 only when every camera is verified (under --no-verify: finished)."));
    AddCommandOptions(parser, CliCommand::kUpdate);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("update"))) {
        return *exit;
    }

    CameraCommandOptions options;
    std::int64_t port = 0;
    UploadTimeouts timeouts;
    std::chrono::milliseconds backWithin{0};
    std::optional<std::int64_t> parallel;
    std::int64_t canary = 0;
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError) {
        usageError = ReadInRange(parser, QStringLiteral("progress-port"), 1, 65535, port);
    }
    for (const auto& [name, value] : {std::pair{"connect-timeout-ms", &timeouts.connect},
                                      std::pair{"stall-timeout-ms", &timeouts.stall},
                                      std::pair{"progress-timeout-ms", &timeouts.progress},
                                      std::pair{"back-within-ms", &backWithin}}) {
        if (!usageError) {
            usageError = ReadMilliseconds(parser, QString::fromLatin1(name), *value);
        }
    }
    if (!usageError) {
        usageError = ReadOptionalInRange(parser, QStringLiteral("parallel"), 1, 100'000, parallel);
    }
    if (!usageError) {
        usageError = ReadInRange(parser, QStringLiteral("canary"), 0,
                                 static_cast<std::int64_t>(options.macs.size()), canary);
    }
    const QString path = parser.value(QStringLiteral("file"));
    if (!usageError && path.isEmpty()) {
        usageError = "update needs --file";
    }
    std::map<std::string, std::string> labels;
    if (!usageError && parser.isSet(QStringLiteral("plan"))) {
        usageError = ReadPlanLabels(parser.value(QStringLiteral("plan")), labels);
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    RolloutSettings settings;
    settings.parallel = static_cast<int>(parallel.value_or(0));
    settings.canary = static_cast<int>(canary);
    settings.verify = !parser.isSet(QStringLiteral("no-verify"));
    settings.backWithin = backWithin;
    settings.progressPort = static_cast<std::uint16_t>(port);
    settings.answerPort = options.settings.timing.answerPort;
    settings.timeouts = timeouts;
    // Refused before the search, so a bad file costs no waiting. Read once and
    // shared by every upload.
    FirmwareLoad firmware = LoadFirmwareFile(QFile::encodeName(path).toStdString());
    if (firmware.error != FirmwareError::kNone) {
        std::cerr << "velmora-cli: " << firmware.message << '\n';
        return kExitBadUsage;
    }

    StopSignals stop;
    CameraSession session(options);
    session.SetStop(&stop);
    if (const auto exit = session.Start()) {
        return *exit;
    }
    if (stop.signal() != 0) {
        session.Refuse("stopped before anything was sent");
        return stop.exitCode();
    }
    std::vector<SearchPacket> named;
    if (const auto exit = session.FindNamed(named)) {
        return *exit;
    }
    CameraIntake& model = session.model();
    // The window's checks, over every camera found, named or not.
    if (const auto refusal = UpdateRefusal(!path.isEmpty(), model.cameras())) {
        std::cerr << *refusal << '\n';
        return session.Refuse("not sent: " + std::string(*refusal));
    }

    // In --mac order: the canaries are the first ones named.
    std::vector<RolloutCamera> cameras;
    cameras.reserve(named.size());
    for (const SearchPacket& record : named) {
        RolloutCamera camera{record, {}, model.CardOf(record.macAddress())};
        if (const auto label = labels.find(FormatMacColumn(camera.record.macAddress()));
            label != labels.end()) {
            camera.label = label->second;
        }
        cameras.push_back(std::move(camera));
    }
    const std::string fileName = firmware.file->name;

    FirmwareRollout rollout(session.sender(), settings);
    CliJournal journal;
    rollout.setJournal(journal.sink());
    QEventLoop loop;
    QElapsedTimer clock;
    std::map<int, qint64> sentMs;  // per camera, until the request was written
    const bool terminal = isatty(STDERR_FILENO) != 0;
    std::optional<RolloutProgressLine> summary;
    if (terminal) {
        summary.emplace(std::cerr);
    }
    std::ostream& progress = session.progress();
    const auto line = [&](int index, const std::string& text) {
        const CameraOutcome& result = rollout.results()[static_cast<std::size_t>(index)];
        if (summary) {
            summary->Show(rollout.totals());
        } else {
            progress << FormatMacColumn(result.mac) << ' '
                     << (result.ip ? FormatDottedAddress(*result.ip) : std::string()) << ' ' << text
                     << std::endl;
        }
    };
    QObject::connect(&rollout, &FirmwareRollout::cameraStatus, &loop,
                     [&](int index, const RolloutStatus& status, const QString&) {
                         if (status.writing()) {
                             sentMs[index] = clock.elapsed();
                         }
                         line(index, RolloutStatusText(status).value_or(""));
                     });
    QObject::connect(&rollout, &FirmwareRollout::cameraSearching, &loop,
                     [&](int index) { line(index, "Searching"); });
    QObject::connect(&rollout, &FirmwareRollout::cameraDone, &loop, [&](int index) {
        const Outcome& outcome = rollout.results()[static_cast<std::size_t>(index)].outcome;
        line(index, std::string(OutcomeStatusText(outcome.status)) + ": " + outcome.detail);
    });
    QObject::connect(&rollout, &FirmwareRollout::messageRaised, &loop, [&](const QString& message) {
        if (summary) {
            summary->Clear();
        }
        std::cerr << message.toStdString() << '\n';
    });
    QObject::connect(&rollout, &FirmwareRollout::rolloutEnded, &loop, &QEventLoop::quit);
    // A signal resets the uploads in flight; the document still follows.
    QObject::connect(&stop, &StopSignals::stopRequested, &rollout, [&rollout] {
        std::cerr << "velmora-cli: stopping: uploads in flight are reset\n";
        rollout.Cancel();
    });
    clock.start();
    if (const auto error = rollout.Start(std::move(cameras), std::move(firmware.file))) {
        std::cerr << error->toStdString() << '\n';
        session.Refuse("not sent: the update could not start");
        return kExitBadUsage;
    }
    if (rollout.running()) {
        loop.exec();
    }
    if (summary) {
        summary->Finish(rollout.totals());
    }
    const qint64 totalMs = clock.elapsed();

    std::vector<CameraResult> results;
    bool allDone = !rollout.results().empty();
    for (const CameraOutcome& outcome : rollout.results()) {
        results.push_back(FirmwareResultOf(outcome));
        // Under --no-verify finished is the most that can be known; canaries
        // are proved all the same, and verified says more than finished.
        allDone =
            allDone && (outcome.outcome.verified() ||
                        (!settings.verify && outcome.outcome.status == OutcomeStatus::kFinished));
    }
    if (parser.isSet(QStringLiteral("stats"))) {
        const qint64 lastSent =
            sentMs.empty() ? -1
                           : std::max_element(sentMs.begin(), sentMs.end(), [](auto& a, auto& b) {
                                 return a.second < b.second;
                             })->second;
        std::cerr << "cameras " << named.size() << "\nupload_ms " << lastSent << "\nupdate_ms "
                  << totalMs << "\nmax_rss_kb " << PeakRssKb() << "\nprogress_dropped "
                  << rollout.progressDropped() << '\n';
        WriteCardStats(std::cerr, session.sender());
        for (const auto& [index, ms] : sentMs) {
            std::cerr << "sent_ms "
                      << FormatMacColumn(rollout.results()[static_cast<std::size_t>(index)].mac)
                      << ' ' << ms << '\n';
        }
    }
    // The rows come from a search after the proof, so they show what the
    // cameras run now; without the proof (cameras may still be rebooting) they
    // are those of the first search.
    if (settings.verify && stop.signal() == 0) {
        if (const auto exit = session.SearchAgain(LightTiming(options.settings.timing))) {
            return *exit;
        }
    }
    session.Finish(results, {{"progress_dropped", rollout.progressDropped()}});
    if (stop.signal() != 0) {
        return stop.exitCode();
    }
    return allDone ? kExitDone : kExitNotDone;
}

}  // namespace velmora::cli
