#include "operations/repeated_requests.h"

#include "protocol/address_text.h"
#include "verify/command_verdicts.h"

namespace velmora {

RepeatedRequests::RepeatedRequests(PacketSender send, RepeatTiming timing, QObject* parent)
    : Operation(parent), m_send(std::move(send)), m_timing(timing) {
    m_timer.setInterval(m_timing.interval);
    connect(&m_timer, &QTimer::timeout, this, &RepeatedRequests::OnTick);
}

RepeatedRequests::~RepeatedRequests() {
    Shutdown();
}

int RepeatedRequests::rounds() const {
    return ProvenByRestart(m_order.kind) ? 1 : m_timing.sends;
}

std::size_t RepeatedRequests::camerasToChange() const {
    std::size_t count = 0;
    for (const CameraOrder& camera : m_order.cameras) {
        count += camera.requests.empty() ? 0U : 1U;
    }
    return count;
}

std::chrono::milliseconds RepeatedRequests::sinceFirstRound() const {
    return std::chrono::milliseconds(m_clock.isValid() ? m_clock.elapsed() : 0);
}

void RepeatedRequests::Start(OperationOrder order) {
    if (running()) {
        Cancel();
    }
    m_timer.stop();
    m_order = std::move(order);
    m_sightings.assign(m_order.cameras.size(), {});
    m_byMac.clear();
    ClearResult();
    m_roundsSent = 0;
    m_searchRound = 0;
    m_requestCount = 0;
    m_sendFailures = 0;
    m_firstSendFailure.clear();
    m_clock.invalidate();
    const std::string_view command = JournalNameOf(m_order.kind);
    for (std::size_t i = 0; i < m_order.cameras.size(); ++i) {
        const CameraOrder& camera = m_order.cameras[i];
        m_byMac[MacKey(camera.before.macAddress())] = {i, false};
        if (camera.newMac) {
            m_byMac[MacKey(*camera.newMac)] = {i, true};
        }
        m_requestCount += camera.requests.size();
        if (m_journal && !camera.requests.empty()) {
            m_journal(JournalEntryOf(ChangeRequest{std::string(command), camera.before,
                                                   camera.journalAsked, camera.label}));
        }
    }
    m_state = State::kSending;
    emit started();
    AllCamerasAt(m_order.cameras.size(), CameraState::kSending);
    if (m_requestCount == 0 || rounds() <= 0) {
        RoundsSent();
        return;
    }
    if (ProvenByRestart(m_order.kind)) {
        // Nothing to repeat: the one request goes now, as the button's walk sends it.
        SendRound();
        RoundsSent();
        return;
    }
    m_timer.start();
}

void RepeatedRequests::RoundsSent() {
    m_timer.stop();
    m_state = State::kAwaitingSearch;
    AllCamerasAt(m_order.cameras.size(), CameraState::kProving);
    emit allRoundsSent();
    if (m_prove && m_state == State::kAwaitingSearch) {
        // From the event loop, so that Start returns first.
        QTimer::singleShot(0, this, &RepeatedRequests::Prove);
    }
}

void RepeatedRequests::Prove() {
    const AnswerSink sink = [this](const std::vector<SearchPacket>& answers) {
        OnAnswers(answers);
    };
    while (m_state == State::kAwaitingSearch) {
        OnSearchStarted();
        if (auto error = m_prove(sink)) {
            Shutdown();
            SetError(std::move(*error));
            emit finished();
            return;
        }
        // A stop meanwhile cancelled the job.
        if (!running()) {
            return;
        }
        OnSearchEnded();
        if (m_backWithin.count() == 0 || !wantsAnotherSearch(m_backWithin)) {
            break;
        }
    }
    Finish();
}

void RepeatedRequests::OnTick() {
    if (m_state != State::kSending) {
        return;
    }
    if (m_roundsSent >= rounds()) {
        // The search follows one interval after the last round.
        RoundsSent();
        return;
    }
    SendRound();
}

void RepeatedRequests::SendRound() {
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    for (const CameraOrder& camera : m_order.cameras) {
        for (const SearchPacket& request : camera.requests) {
            if (const TransportError error = m_send(request, camera.card)) {
                if (m_sendFailures++ == 0) {
                    m_firstSendFailure = *error;
                }
                emit messageRaised(QString::fromStdString(*error));
            }
        }
    }
    ++m_roundsSent;
}

void RepeatedRequests::OnSearchStarted() {
    if (!running()) {
        return;
    }
    ++m_searchRound;
    if (m_state == State::kAwaitingSearch) {
        m_state = State::kSearching;
    }
}

void RepeatedRequests::OnAnswers(const std::vector<SearchPacket>& answers) {
    // Answers during the rounds count too: they came after the first request.
    if (!running()) {
        return;
    }
    const std::chrono::milliseconds since = sinceFirstRound();
    for (const SearchPacket& answer : answers) {
        if (!answer.isValidAnswer()) {
            continue;
        }
        const auto found = m_byMac.find(MacKey(answer.macAddress()));
        if (found == m_byMac.end()) {
            continue;
        }
        const auto [index, underNewMac] = found->second;
        Sightings& sightings = m_sightings[index];
        (underNewMac ? sightings.byNewMac : sightings.byMac)
            .push_back(Sighting{answer, since, m_searchRound});
    }
}

void RepeatedRequests::OnSearchEnded() {
    if (m_state == State::kSearching) {
        m_state = State::kAwaitingSearch;
    }
}

bool RepeatedRequests::wantsAnotherSearch(std::chrono::milliseconds backWithin) const {
    if (!running() || m_state == State::kSending || !ProvenByRestart(m_order.kind) ||
        sinceFirstRound() >= backWithin) {
        return false;
    }
    for (std::size_t i = 0; i < m_order.cameras.size(); ++i) {
        const std::vector<Sighting>& seen = m_sightings[i].byMac;
        const RestartJudgement judgement =
            m_order.kind == OperationKind::kFactoryReset
                ? JudgeFactoryReset(m_order.cameras[i].before, seen, sinceFirstRound())
                : JudgeReboot(seen, sinceFirstRound());
        if (!judgement.settled) {
            return true;
        }
    }
    return false;
}

CameraOutcome RepeatedRequests::Judge(std::size_t index) const {
    const CameraOrder& camera = m_order.cameras[index];
    const Sightings& sightings = m_sightings[index];
    CameraOutcome result;
    result.mac = camera.before.macAddress();
    result.label = camera.label;
    const std::chrono::milliseconds waited = sinceFirstRound();
    switch (m_order.kind) {
        case OperationKind::kReboot:
            result.outcome = JudgeReboot(sightings.byMac, waited).outcome;
            break;
        case OperationKind::kFactoryReset:
            result.outcome = JudgeFactoryReset(camera.before, sightings.byMac, waited).outcome;
            break;
        case OperationKind::kMacChange:
            result.outcome = JudgeMacChange(camera.newMac.value_or(camera.before.macAddress()),
                                            sightings.byNewMac, sightings.byMac);
            break;
        default:
            result.outcome = JudgeSettings(camera.asked, sightings.byMac);
            break;
    }
    const std::vector<Sighting>& last =
        sightings.byNewMac.empty() ? sightings.byMac : sightings.byNewMac;
    if (!last.empty()) {
        result.seen = last.back().answer;
    }
    result.ip = result.seen ? result.seen->ipAddress() : camera.before.ipAddress();
    return result;
}

void RepeatedRequests::Finish() {
    if (!running()) {
        return;
    }
    std::vector<CameraOutcome> outcomes;
    for (std::size_t i = 0; i < m_order.cameras.size(); ++i) {
        outcomes.push_back(Judge(i));
    }
    if (m_recheck) {
        m_recheck(outcomes, m_order);
    }
    SetOutcomes(std::move(outcomes));
    End();
}

void RepeatedRequests::Cancel() {
    if (!running()) {
        return;
    }
    std::vector<CameraOutcome> outcomes;
    for (const CameraOrder& camera : m_order.cameras) {
        CameraOutcome result;
        result.mac = camera.before.macAddress();
        result.ip = camera.before.ipAddress();
        result.label = camera.label;
        result.outcome = {OutcomeStatus::kCancelled,
                          m_roundsSent == 0 ? "nothing sent"
                                            : std::to_string(m_roundsSent) + " of " +
                                                  std::to_string(rounds()) + " rounds sent"};
        outcomes.push_back(std::move(result));
    }
    SetOutcomes(std::move(outcomes));
    End();
}

void RepeatedRequests::Shutdown() {
    m_timer.stop();
    if (running()) {
        m_state = State::kIdle;
    }
}

void RepeatedRequests::End() {
    m_timer.stop();
    m_state = State::kDone;
    if (m_journal) {
        const std::string_view command = JournalNameOf(m_order.kind);
        // A camera sent nothing (a plan's camera already as planned, or not
        // found) has no request line, so no result line either.
        for (std::size_t i = 0; i < outcomes().size(); ++i) {
            if (i < m_order.cameras.size() && !m_order.cameras[i].requests.empty()) {
                m_journal(OutcomeJournalLine(command, outcomes()[i]));
            }
        }
    }
    AllCamerasAt(m_order.cameras.size(), CameraState::kDone);
    emit finished();
}

}  // namespace velmora
