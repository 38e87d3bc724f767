#include "cli/plan_apply_command.h"

#include <iostream>

#include <QElapsedTimer>

#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/command_results.h"
#include "plan/plan_apply.h"

namespace velmora::cli {
namespace {

void WriteIssues(const char* kind, const std::vector<PlanIssue>& issues, std::size_t more) {
    for (const PlanIssue& issue : issues) {
        std::cerr << "velmora-cli: " << kind << FormatPlanIssue(issue) << '\n';
    }
    if (more > 0) {
        std::cerr << "velmora-cli: " << kind << MoreIssuesText(more) << '\n';
    }
}

// Nothing was sent: every planned camera refused with this detail.
int Refuse(PlanCommandSession& session, const PlanCheck& check, const PlanOptions& options,
           const std::string& detail) {
    std::vector<CameraResult> results;
    for (const PlannedCamera& camera : check.cameras) {
        CameraResult result = ResultFor(camera.mac, camera.now ? &*camera.now : nullptr,
                                        OutcomeStatus::kRefused, detail);
        result.extra["label"] = camera.label;
        results.push_back(std::move(result));
    }
    WriteResults(std::cout, results, session.model().directory(), options.settings.adminMode,
                 options.format);
    return kExitNotDone;
}

// In plan order; a camera not seen after the plan keeps the address it was listed with.
std::vector<CameraResult> ResultsOf(const std::vector<PlanVerdict>& verdicts,
                                    const PlanCheck& check) {
    std::vector<CameraResult> results;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const PlanVerdict& verdict = verdicts[i];
        const std::optional<SearchPacket>& listed =
            i < check.cameras.size() ? check.cameras[i].now : std::nullopt;
        const SearchPacket* record = verdict.seen ? &*verdict.seen : (listed ? &*listed : nullptr);
        CameraResult result =
            ResultFor(verdict.mac, record, verdict.outcome.status, verdict.outcome.detail);
        result.extra["label"] = verdict.label;
        result.extra["line"] = verdict.line;
        results.push_back(std::move(result));
    }
    return results;
}

struct ApplyFigures {
    qint64 sentMs = 0;
    qint64 verdictMs = 0;
};

void WriteStats(const PlanApply& apply, const std::vector<PlanVerdict>& verdicts,
                const ApplyFigures& figures, const SendSocket& sender) {
    std::size_t verified = 0;
    for (const PlanVerdict& verdict : verdicts) {
        verified += verdict.outcome.verified() ? 1U : 0U;
    }
    std::cerr << "planned " << verdicts.size() << "\ncameras_changed " << apply.camerasToChange()
              << "\nrequests_per_round " << apply.requestsPerRound() << "\nrounds "
              << apply.roundsSent() << "\nfirst_request_to_last_round_ms " << figures.sentMs
              << "\nfirst_request_to_verdict_ms " << figures.verdictMs << "\nverified " << verified
              << '\n';
    WriteCardStats(std::cerr, sender);
}

void SayWhatIsSent(const PlanApply& apply, const PlanCheck& check, std::ostream& progress) {
    if (apply.camerasToChange() > 0) {
        progress << "sending " << apply.requestsPerRound() << " requests to "
                 << apply.camerasToChange() << " cameras, 5 rounds 200 ms apart" << std::endl;
    } else {
        progress << kNothingToChange
                 << (check.changesNothing() ? "" : " on the cameras that answered; nothing sent")
                 << std::endl;
    }
}

// The job searches itself after its rounds, and judges each camera by its
// last answer as listed then. With nothing sent the search just made is the
// proof: no request, no journal line, no second search.
void ProveBySearch(PlanApply& apply, PlanCommandSession& session, std::optional<int>& searchExit) {
    apply.setProvingSearch(
        [&session, &searchExit](bool anythingSent) -> std::optional<std::string> {
            if (anythingSent) {
                searchExit = session.Search();
            }
            // The session said why already.
            return searchExit ? std::optional<std::string>("the search could not run")
                              : std::nullopt;
        },
        [&session] { return session.Listed(); });
}

}  // namespace

int ApplyCheckedPlan(PlanCommandSession& session, const PlanCheck& check,
                     const PlanOptions& options, StopSignals& stop) {
    if (check.hasErrors()) {
        WriteIssues("", check.errors, check.moreErrors);
        return Refuse(session, check, options,
                      "not sent: the plan has " + std::to_string(check.errorCount()) + " error(s)");
    }
    WriteIssues("warning: ", check.warnings, check.moreWarnings);
    stop.Poll();
    if (stop.signal() != 0) {
        Refuse(session, check, options, "stopped before anything was sent");
        return stop.exitCode();
    }

    CliJournal journal;
    const SendSocket& sender = session.sender();
    const CameraIntake& model = session.model();
    PlanApply apply([&sender](const SearchPacket& packet,
                              CardIndex card) { return sender.SendPacketOn(packet, card); },
                    journal.sink());
    apply.setListedCameras(model.directory());
    std::optional<int> searchExit;
    ProveBySearch(apply, session, searchExit);
    QElapsedTimer clock;
    ApplyFigures figures;
    QObject::connect(&apply, &PlanApply::sent, &apply, [&] {
        figures.sentMs = clock.elapsed();
        if (apply.sendFailures() > 0) {
            std::cerr << "velmora-cli: " << apply.sendFailures()
                      << " sends failed; the first: " << apply.firstSendFailure() << '\n';
        }
    });
    // A signal ends the rounds between two of them (no round is half sent),
    // or the search, and cancels what was not judged, with the rounds sent.
    QObject::connect(&stop, &StopSignals::stopRequested, &apply, [&apply] { apply.Cancel(); });
    clock.start();
    apply.Start(check, [&model](const MacAddress& mac) { return model.CardOf(mac); });
    SayWhatIsSent(apply, check, options.format == OutputFormat::kTable ? std::cout : std::cerr);
    if (!apply.exec()) {
        return searchExit.value_or(kExitBadUsage);
    }
    // The first round goes out one interval after the start.
    const qint64 firstRequestMs =
        apply.camerasToChange() > 0 ? PlanApplySettings{}.interval.count() : 0;
    figures.sentMs -= firstRequestMs;
    figures.verdictMs = clock.elapsed() - firstRequestMs;

    const std::vector<PlanVerdict> verdicts = apply.verdicts();
    const std::vector<CameraResult> results = ResultsOf(verdicts, check);
    if (options.stats) {
        WriteStats(apply, verdicts, figures, session.sender());
    }
    WriteResults(std::cout, results, session.model().directory(), options.settings.adminMode,
                 options.format);
    std::cout.flush();
    // A plan with no camera is not a verified one.
    return stop.signal() != 0 ? stop.exitCode() : ExitCodeOf(results);
}

}  // namespace velmora::cli
