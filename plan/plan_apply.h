#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QObject>

#include "cameras/camera_directory.h"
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
// A kind of Operation: given a proving search (the command line's) it
// searches itself after the rounds and ends with its verdicts; without one
// (the window's) the caller searches and hands its cameras to Verify.
// Either way the answers judged are each camera's last one as listed.
class PlanApply final : public Operation {
    Q_OBJECT

  public:
    PlanApply(PlanSender send, PlanJournalSink journal, PlanApplySettings settings = {},
              QObject* parent = nullptr);

    // The job proves itself with this search: it runs it after the rounds
    // (given whether anything was sent) and judges what `listed` then gives.
    using ListedCameras = std::function<std::vector<SearchPacket>()>;
    using PlanSearch = std::function<std::optional<std::string>(bool anythingSent)>;
    void setProvingSearch(PlanSearch search, ListedCameras listed);

    // The cameras the proving search lists, each by its last answer: a
    // camera at its planned address while another listed camera answers
    // from it is not verified.
    void setListedCameras(const CameraDirectory& cameras) { m_listed = &cameras; }

    // Refuses, sending nothing, when the check found an error or a run is
    // going. Journals one line per camera that gets requests, then starts the
    // rounds; with nothing to send, `sent` follows at once.
    // Each camera's requests go out of the card `cardOf` names.
    bool Start(const PlanCheck& check, const CardOfMac& cardOf = {});
    // One round; public so that tests step time instead of waiting.
    void OnTick() { m_operation.OnTick(); }
    // From the start until its verdicts (or cancel).
    bool running() const override { return m_operation.running(); }
    // The rounds are going out.
    bool sending() const { return m_operation.sending(); }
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
    // Stops the rounds (or the search); every planned camera not judged yet
    // is cancelled with the rounds that went out, and journaled so.
    void Cancel() override;
    // Each planned camera's outcome with its plan line, once `finished` went out.
    std::vector<PlanVerdict> verdicts() const;

  signals:
    // The last round went out; time for the search.
    void sent();

  private:
    void Ended();

    RepeatedRequests m_operation;
    std::vector<std::size_t> m_lines;           // of each camera of the order
    const CameraDirectory* m_listed = nullptr;  // the owner's: it outlives the job
};

}  // namespace velmora
