#pragma once

#include <span>
#include <vector>

#include <QObject>

#include "plan/plan_apply.h"

namespace velmora {

// One checked plan on its way through the window: checked, its rounds going
// out, the search that follows, then each camera's verdict. The window starts
// the search when asked and hands over the cameras it found; the dialog only
// watches.
class PlanSession final : public QObject {
    Q_OBJECT

  public:
    enum class State { kChecked, kSending, kSearching, kDone };

    PlanSession(PlanCheck check, PlanSender send, PlanJournalSink journal,
                PlanApplySettings settings = {}, QObject* parent = nullptr);

    const PlanCheck& check() const { return m_check; }
    State state() const { return m_state; }
    bool running() const { return m_state == State::kSending || m_state == State::kSearching; }
    // Refused, sending nothing, when the check found an error or it ran already.
    // Each camera's requests go out of the card `cardOf` names.
    bool Apply(const CardOfMac& cardOf = {});
    // A search ended; while one is awaited, its cameras are judged.
    void OnSearchEnded(std::span<const SearchPacket> found);
    const std::vector<PlanVerdict>& verdicts() const { return m_verdicts; }
    // The rounds; tests step them instead of waiting.
    PlanApply& rounds() { return m_apply; }

  signals:
    // The last round went out: the window searches now.
    void searchWanted();
    void stateChanged();

  private:
    void SetState(State state);

    PlanCheck m_check;
    PlanApply m_apply;
    State m_state = State::kChecked;
    std::vector<PlanVerdict> m_verdicts;
};

}  // namespace velmora
