#include <iostream>
#include <variant>

#include "cli/camera_command.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "operations/listed_recheck.h"
#include "operations/repeated_requests.h"

namespace velmora::cli {
namespace {

// The refusal's exit code when the order may not go out; nothing is sent then.
std::optional<int> CheckBeforeSending(CameraSession& session, const OperationRun& run,
                                      const OperationOrder& order, StopSignals& stop) {
    if (!run.checkOrder) {
        return std::nullopt;
    }
    const auto refusals = run.checkOrder(order, session.model().directory(), stop.fd());
    stop.Poll();
    if (stop.signal() != 0) {
        session.Refuse("stopped before anything was sent");
        return stop.exitCode();
    }
    if (refusals.empty()) {
        return std::nullopt;
    }
    for (const auto& [mac, text] : refusals) {
        std::cerr << "velmora-cli: " << text << "; nothing was sent\n";
    }
    return session.Refuse(refusals, "not sent: another camera's new address is in use");
}

// The order, or the refusal's exit code.
std::variant<OperationOrder, int> OrderOf(CameraSession& session, const OperationRun& run,
                                          StopSignals& stop) {
    std::vector<SearchPacket> named;
    if (const auto exit = session.StartAndFindNamed(named)) {
        return *exit;
    }
    std::string refusal;
    std::optional<OperationOrder> order = run.makeOrder(named, refusal);
    if (!order) {
        std::cerr << refusal << '\n';
        return session.Refuse("not sent: " + refusal);
    }
    if (const auto exit = CheckBeforeSending(session, run, *order, stop)) {
        return *exit;
    }
    return std::move(*order);
}

}  // namespace

int RunOperationCommand(const CameraCommandOptions& options, const OperationRun& run) {
    StopSignals stop;
    CameraSession session(options);
    session.SetStop(&stop);
    std::variant<OperationOrder, int> order = OrderOf(session, run, stop);
    if (const int* exit = std::get_if<int>(&order)) {
        return *exit;
    }

    const SendSocket& sender = session.sender();
    const CameraIntake& model = session.model();
    RepeatedRequests job([&sender](const SearchPacket& packet, CardIndex card) {
        return sender.SendPacketOn(packet, card);
    });
    CliJournal journal;
    job.setJournal(journal.sink());
    // Every IP change is judged against the cameras its proving search listed.
    job.setRecheck(
        [&run, &model](std::vector<CameraOutcome>& outcomes, const OperationOrder& decided) {
            RecheckListedAddresses(outcomes, decided, model.directory());
            if (run.recheck) {
                run.recheck(outcomes, decided);
            }
        });
    // The last search leaves the rows the document lists.
    const SearchTiming timing = run.backWithin.count() == 0 ? options.settings.timing
                                                            : LightTiming(options.settings.timing);
    job.setProvingSearch(
        [&session, timing](const AnswerSink& answers) { return session.Search(timing, answers); },
        run.backWithin);
    QObject::connect(&job, &RepeatedRequests::messageRaised, &job,
                     [](const QString& message) { std::cerr << message.toStdString() << '\n'; });
    // A signal ends the rounds between two of them (no round is half sent) and
    // cancels what was not judged, with the rounds that went out.
    QObject::connect(&stop, &StopSignals::stopRequested, &job, [&job] { job.Cancel(); });
    OperationOrder& decided = std::get<OperationOrder>(order);
    SetCards(decided, [&model](const MacAddress& mac) { return model.CardOf(mac); });
    job.Start(std::move(decided));
    if (!job.exec()) {
        std::cerr << job.error() << '\n';
        return kExitBadUsage;
    }

    std::vector<CameraResult> results;
    for (const CameraOutcome& outcome : job.outcomes()) {
        results.push_back(ResultOf(outcome));
    }
    const int exit = session.Finish(results);
    return stop.signal() != 0 ? stop.exitCode() : exit;
}

}  // namespace velmora::cli
