#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "journal/journal_entry.h"
#include "plan/plan_check.h"
#include "plan/plan_verify.h"
#include "protocol/transport.h"

namespace velmora {

// The same shape as the command dispatch's sender, so one send function serves both.
using PlanSender = std::function<TransportError(const SearchPacket&)>;
// Takes each journal line; the journal writer stamps the time and program.
using PlanJournalSink = std::function<void(const JournalEntry&)>;

struct PlanApplySettings {
    int rounds = 5;
    std::chrono::milliseconds interval{200};
};

// Applies a checked plan the way the window repeats its requests: every round
// sends every camera's requests, in each camera's own order, so a thousand
// cameras take the same rounds as one. The search that follows belongs to the
// caller, who hands its cameras to Verify.
class PlanApply final : public QObject {
    Q_OBJECT

  public:
    PlanApply(PlanSender send, PlanJournalSink journal, PlanApplySettings settings = {},
              QObject* parent = nullptr);

    // Refuses, sending nothing, when the check found an error or a run is
    // going. Journals one line per camera that gets requests, then starts the
    // rounds; with nothing to send, `sent` follows at once.
    bool Start(const PlanCheck& check);
    // One round; public so that tests step time instead of waiting.
    void OnTick();
    bool running() const { return m_timer.isActive(); }
    int roundsSent() const { return m_roundsSent; }
    // Cameras that get requests, and the requests one round carries.
    std::size_t camerasToChange() const { return m_changing; }
    std::size_t requestsPerRound() const { return m_requests.size(); }
    // Failed sends over the whole run, and the first failure's message.
    std::size_t sendFailures() const { return m_sendFailures; }
    const std::string& firstSendFailure() const { return m_firstSendFailure; }

    // Judges every planned camera by MAC against a new search's cameras and
    // journals each verdict.
    std::vector<PlanVerdict> Verify(std::span<const SearchPacket> found);

  signals:
    // The last round went out; time for the caller's search.
    void sent();

  private:
    PlanSender m_send;
    PlanJournalSink m_journal;
    PlanApplySettings m_settings;
    QTimer m_timer;
    std::vector<PlannedCamera> m_cameras;
    std::vector<SearchPacket> m_requests;  // one round, camera after camera
    std::size_t m_changing = 0;
    int m_roundsSent = 0;
    std::size_t m_sendFailures = 0;
    std::string m_firstSendFailure;
};

}  // namespace velmora
