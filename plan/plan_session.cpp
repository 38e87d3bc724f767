#include "plan/plan_session.h"

namespace velmora {

PlanSession::PlanSession(PlanCheck check, PlanSender send, PlanJournalSink journal,
                         PlanApplySettings settings, QObject* parent)
    : QObject(parent),
      m_check(std::move(check)),
      m_apply(std::move(send), std::move(journal), settings) {
    connect(&m_apply, &PlanApply::sent, this, [this] {
        SetState(State::kSearching);
        emit searchWanted();
    });
}

bool PlanSession::Apply(const CardOfMac& cardOf) {
    if (m_state != State::kChecked || m_check.hasErrors()) {
        return false;
    }
    SetState(State::kSending);
    if (!m_apply.Start(m_check, cardOf)) {
        SetState(State::kChecked);
        return false;
    }
    return true;
}

void PlanSession::OnSearchEnded(std::span<const SearchPacket> found) {
    if (m_state != State::kSearching) {
        return;
    }
    m_verdicts = m_apply.Verify(found);
    SetState(State::kDone);
}

void PlanSession::SetState(State state) {
    m_state = state;
    emit stateChanged();
}

}  // namespace velmora
