#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QObject>

#include "journal/journal_entry.h"
#include "operations/repeated_requests.h"
#include "plan/plan_check.h"

namespace velmora {

using PlanSender = PacketSender;
using PlanJournalSink = JournalSink;

struct PlanApplySettings {
    int rounds = 5;
    std::chrono::milliseconds interval{200};
};

// One planned camera's outcome, with the plan line it came from.
struct PlanVerdict {
    std::size_t line = 0;
    MacAddress mac{};
    std::string label;
    Outcome outcome;
    std::optional<SearchPacket> seen;  // its last answer in the search after the plan
};

// Every planned camera as an operation: its requests in the order that works
// (plan/plan_requests), asked what its plan line asks, in plan order.
OperationOrder PlanOrder(const PlanCheck& check);

// Applies a checked plan through the operations engine: every round sends
// every camera's requests, so a thousand cameras take the same rounds as one.
// The search that follows belongs to the caller, who hands its cameras to
// Verify.
class PlanApply final : public QObject {
    Q_OBJECT

  public:
    PlanApply(PlanSender send, PlanJournalSink journal, PlanApplySettings settings = {},
              QObject* parent = nullptr);

    // Refuses, sending nothing, when the check found an error or a run is
    // going. Journals one line per camera that gets requests, then starts the
    // rounds; with nothing to send, `sent` follows at once.
    // Each camera's requests go out of the card `cardOf` names.
    bool Start(const PlanCheck& check, const CardOfMac& cardOf = {});
    // One round; public so that tests step time instead of waiting.
    void OnTick() { m_operation.OnTick(); }
    bool running() const { return m_operation.sending(); }
    int roundsSent() const { return m_operation.roundsSent(); }
    // Cameras that get requests, and the requests one round carries.
    std::size_t camerasToChange() const { return m_operation.camerasToChange(); }
    std::size_t requestsPerRound() const { return m_operation.requestsPerRound(); }
    // Failed sends over the whole run, and the first failure's message.
    std::size_t sendFailures() const { return m_operation.sendFailures(); }
    const std::string& firstSendFailure() const { return m_operation.firstSendFailure(); }

    // Judges every planned camera by MAC against a search's answers and
    // journals each verdict.
    std::vector<PlanVerdict> Verify(std::span<const SearchPacket> found);
    // Stops the rounds; every planned camera not judged yet is cancelled with
    // the rounds that went out, and journaled so.
    std::vector<PlanVerdict> Cancel();
    // The same verdicts as every operation gives them, once verified.
    const std::vector<CameraOutcome>& outcomes() const { return m_operation.outcomes(); }

  signals:
    // The last round went out; time for the caller's search.
    void sent();

  private:
    std::vector<PlanVerdict> Verdicts() const;

    RepeatedRequests m_operation;
    std::vector<std::size_t> m_lines;  // of each camera of the order
};

}  // namespace velmora
