#include "cli/update_command.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>

#include "cameras/camera_columns.h"
#include "cli/camera_command.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/option_tables.h"
#include "cli/rollout_progress.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "cli/update_command_options.h"
#include "commands/command_checks.h"
#include "operations/firmware_rollout.h"

namespace velmora::cli {
namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

// In --mac order: the canaries are the first ones named.
std::vector<RolloutCamera> CamerasOf(const std::vector<SearchPacket>& named,
                                     const CameraIntake& model,
                                     const std::map<std::string, std::string>& labels) {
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
    return cameras;
}

// A line per camera as it moves on, or one summary rewritten in place on a
// terminal; `sentMs` gets, per camera, when its request was written.
void ShowProgress(FirmwareRollout& rollout, std::ostream& progress,
                  std::optional<RolloutProgressLine>& summary, const QElapsedTimer& clock,
                  std::map<int, qint64>& sentMs) {
    const auto line = [&rollout, &progress, &summary](int index, const std::string& text) {
        const CameraOutcome& result = rollout.outcomes()[static_cast<std::size_t>(index)];
        if (summary) {
            summary->Show(rollout.totals());
        } else {
            progress << FormatMacColumn(result.mac) << ' '
                     << (result.ip ? FormatDottedAddress(*result.ip) : std::string()) << ' ' << text
                     << std::endl;
        }
    };
    QObject::connect(
        &rollout, &FirmwareRollout::cameraStatus, &rollout,
        [line, &clock, &sentMs](int index, const RolloutStatus& status, const QString&) {
            if (status.writing()) {
                sentMs[index] = clock.elapsed();
            }
            line(index, RolloutStatusText(status).value_or(""));
        });
    QObject::connect(&rollout, &FirmwareRollout::cameraSearching, &rollout,
                     [line](int index) { line(index, "Searching"); });
    QObject::connect(&rollout, &FirmwareRollout::cameraDone, &rollout, [line, &rollout](int index) {
        const Outcome& outcome = rollout.outcomes()[static_cast<std::size_t>(index)].outcome;
        line(index, std::string(OutcomeStatusText(outcome.status)) + ": " + outcome.detail);
    });
    QObject::connect(&rollout, &FirmwareRollout::messageRaised, &rollout,
                     [&summary](const QString& message) {
                         if (summary) {
                             summary->Clear();
                         }
                         std::cerr << message.toStdString() << '\n';
                     });
}

void WriteUpdateStats(const FirmwareRollout& rollout, const std::map<int, qint64>& sentMs,
                      qint64 totalMs, const SendSocket& sender) {
    const qint64 lastSent =
        sentMs.empty() ? -1 : std::max_element(sentMs.begin(), sentMs.end(), [](auto& a, auto& b) {
                                  return a.second < b.second;
                              })->second;
    std::cerr << "cameras " << rollout.outcomes().size() << "\nupload_ms " << lastSent
              << "\nupdate_ms " << totalMs << "\nmax_rss_kb " << PeakRssKb()
              << "\nprogress_dropped " << rollout.progressDropped() << '\n';
    WriteCardStats(std::cerr, sender);
    for (const auto& [index, ms] : sentMs) {
        std::cerr << "sent_ms "
                  << FormatMacColumn(rollout.outcomes()[static_cast<std::size_t>(index)].mac) << ' '
                  << ms << '\n';
    }
}

// Under --no-verify finished is the most that can be known; canaries are
// proved all the same, and verified says more than finished.
bool AllDone(const std::vector<CameraOutcome>& outcomes, bool verify) {
    bool allDone = !outcomes.empty();
    for (const CameraOutcome& outcome : outcomes) {
        allDone = allDone && (outcome.outcome.verified() ||
                              (!verify && outcome.outcome.status == OutcomeStatus::kFinished));
    }
    return allDone;
}

// The rollout from its start to its document; the exit code.
int RunRollout(CameraSession& session, const UpdateOptions& options,
               std::vector<RolloutCamera> cameras, std::shared_ptr<const FirmwareFile> file,
               StopSignals& stop) {
    FirmwareRollout rollout(session.sender(), options.rollout);
    CliJournal journal;
    rollout.setJournal(journal.sink());
    QElapsedTimer clock;
    std::map<int, qint64> sentMs;  // per camera, until the request was written
    std::optional<RolloutProgressLine> summary;
    if (isatty(STDERR_FILENO) != 0) {
        summary.emplace(std::cerr);
    }
    ShowProgress(rollout, session.progress(), summary, clock, sentMs);
    // A signal resets the uploads in flight; the document still follows.
    QObject::connect(&stop, &StopSignals::stopRequested, &rollout, [&rollout] {
        std::cerr << "velmora-cli: stopping: uploads in flight are reset\n";
        rollout.Cancel();
    });
    clock.start();
    if (const auto error = rollout.Start(std::move(cameras), std::move(file))) {
        std::cerr << error->toStdString() << '\n';
        session.Refuse("not sent: the update could not start");
        return kExitBadUsage;
    }
    rollout.exec();
    if (summary) {
        summary->Finish(rollout.totals());
    }
    const qint64 totalMs = clock.elapsed();

    std::vector<CameraResult> results;
    for (const CameraOutcome& outcome : rollout.outcomes()) {
        results.push_back(FirmwareResultOf(outcome));
    }
    if (options.stats) {
        WriteUpdateStats(rollout, sentMs, totalMs, session.sender());
    }
    // The rows come from a search after the proof, so they show what the
    // cameras run now; without the proof (cameras may still be rebooting) they
    // are those of the first search.
    if (options.rollout.verify && stop.signal() == 0) {
        if (const auto exit = session.SearchAgain(LightTiming(options.camera.settings.timing))) {
            return *exit;
        }
    }
    session.Finish(results, {{"progress_dropped", rollout.progressDropped()}});
    if (stop.signal() != 0) {
        return stop.exitCode();
    }
    return AllDone(rollout.outcomes(), options.rollout.verify) ? kExitDone : kExitNotDone;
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

    UpdateOptions options;
    if (const auto usageError = ReadUpdateOptions(parser, options)) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    // Refused before the search, so a bad file costs no waiting. Read once and
    // shared by every upload.
    FirmwareLoad firmware = LoadFirmwareFile(QFile::encodeName(options.path).toStdString());
    if (firmware.error != FirmwareError::kNone) {
        std::cerr << "velmora-cli: " << firmware.message << '\n';
        return kExitBadUsage;
    }

    StopSignals stop;
    CameraSession session(options.camera);
    session.SetStop(&stop);
    std::vector<SearchPacket> named;
    if (const auto exit = session.StartAndFindNamed(named)) {
        return *exit;
    }
    CameraIntake& model = session.model();
    // The window's checks, over every camera found, named or not.
    if (const auto refusal = UpdateRefusal(!options.path.isEmpty(), model.cameras())) {
        std::cerr << *refusal << '\n';
        return session.Refuse("not sent: " + std::string(*refusal));
    }
    return RunRollout(session, options, CamerasOf(named, model, options.labels),
                      std::move(firmware.file), stop);
}

}  // namespace velmora::cli
