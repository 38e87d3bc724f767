#include "plan/plan_apply.h"

#include "operations/address_guard.h"
#include "operations/listed_recheck.h"
#include "plan/plan_requests.h"

namespace velmora {

OperationOrder PlanOrder(const PlanCheck& check) {
    OperationOrder order{OperationKind::kPlan, {}};
    order.cameras.reserve(check.cameras.size());
    for (const PlannedCamera& planned : check.cameras) {
        CameraOrder camera;
        if (planned.now) {
            camera.before = *planned.now;
            camera.requests = PlanRequests(*planned.now, planned.target);
        } else {
            camera.before.setMacAddress(planned.mac);  // not listed: only judged
        }
        camera.asked = planned.target;
        camera.label = planned.label;
        camera.journalAsked = JournalSettingsOf(planned.target);
        order.cameras.push_back(std::move(camera));
    }
    return order;
}

namespace {

// Listed rows keep the acknowledgement's op the intake wrote into them; the
// judges want the answers as the cameras sent them.
std::vector<SearchPacket> AsAnswers(std::span<const SearchPacket> found) {
    std::vector<SearchPacket> answers(found.begin(), found.end());
    for (SearchPacket& answer : answers) {
        answer.setOp(PKT_ANSWER);
    }
    return answers;
}

}  // namespace

PlanApply::PlanApply(PlanSender send, PlanJournalSink journal, PlanApplySettings settings,
                     QObject* parent)
    : Operation(parent), m_operation(std::move(send), {settings.interval, settings.rounds}) {
    m_operation.setJournal(std::move(journal));
    // A camera is verified at its planned address only when no other device,
    // listed or not, answers for it.
    m_operation.setRecheck(
        [this](std::vector<CameraOutcome>& outcomes, const OperationOrder& order) {
            if (m_listed != nullptr) {
                RecheckListedAddresses(outcomes, order, *m_listed);
            }
            RecheckNewAddresses(outcomes, order);
        });
    connect(&m_operation, &RepeatedRequests::allRoundsSent, this, &PlanApply::sent);
    connect(&m_operation, &Operation::cameraStateChanged, this, &Operation::cameraStateChanged);
    connect(&m_operation, &Operation::finished, this, &PlanApply::Ended);
}

void PlanApply::setProvingSearch(PlanSearch search, ListedCameras listed) {
    m_operation.setProvingSearch(
        [this, search = std::move(search),
         listed = std::move(listed)](const AnswerSink& answers) -> std::optional<std::string> {
            if (auto error = search(camerasToChange() > 0)) {
                return error;
            }
            answers(AsAnswers(listed()));
            return std::nullopt;
        },
        std::chrono::milliseconds(0));
}

bool PlanApply::Start(const PlanCheck& check, const CardOfMac& cardOf) {
    if (check.hasErrors() || running()) {
        return false;
    }
    m_lines.clear();
    for (const PlannedCamera& camera : check.cameras) {
        m_lines.push_back(camera.line);
    }
    OperationOrder order = PlanOrder(check);
    SetCards(order, cardOf);
    ClearResult();
    m_operation.Start(std::move(order));
    return true;
}

std::vector<PlanVerdict> PlanApply::Verify(std::span<const SearchPacket> found) {
    m_operation.OnSearchStarted();
    m_operation.OnAnswers(AsAnswers(found));
    m_operation.OnSearchEnded();
    m_operation.Finish();
    return verdicts();
}

void PlanApply::Cancel() {
    m_operation.Cancel();
}

void PlanApply::Ended() {
    SetOutcomes(m_operation.outcomes());
    SetError(m_operation.error());
    emit finished();
}

std::vector<PlanVerdict> PlanApply::verdicts() const {
    std::vector<PlanVerdict> verdicts;
    verdicts.reserve(outcomes().size());
    for (std::size_t i = 0; i < outcomes().size(); ++i) {
        const CameraOutcome& outcome = outcomes()[i];
        verdicts.push_back(PlanVerdict{i < m_lines.size() ? m_lines[i] : 0, outcome.mac,
                                       outcome.label, outcome.outcome, outcome.seen});
    }
    return verdicts;
}

}  // namespace velmora
