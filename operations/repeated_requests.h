#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "journal/journal_entry.h"
#include "net/transport.h"
#include "operations/camera_outcome.h"
#include "operations/operation.h"
#include "operations/operation_orders.h"
#include "verify/sighting.h"

namespace velmora {

// Sends one request datagram out of the card its camera answered on (0: every
// card); the transport's message when it failed.
using PacketSender = std::function<TransportError(const SearchPacket& request, CardIndex card)>;

struct RepeatTiming {
    std::chrono::milliseconds interval{200};
    int sends = 5;  // rounds of a settings operation; reboot and factory set send one
};

// One engine for every operation that sends requests and is then proven by a
// search: IP change, DHCP, Auto-IP, MAC change, reboot, factory set and plans,
// for the window and the command line alike.
//
//   sending          every round sends every camera's requests, so a thousand
//                    cameras take the same rounds as one; settings operations
//                    send `sends` rounds one interval apart, reboot and
//                    factory set one round at once
//   awaiting search  `allRoundsSent` went out, one interval after the last round
//                    (at once after a single one): the caller searches now
//   searching        every answer the caller hands over is kept by camera,
//                    with when it came, not only the first one a row keeps
//   done             each camera judged by the core's judges; `finished`
//
// Given a proving search (the command line's), the job runs it itself after
// its rounds, and lightly again while a camera that should restart has not
// settled and `backWithin` has not passed; without one (the window's) the
// caller hands it the answers of its own search and asks for the verdicts.
//
// One line per camera that gets requests goes to the journal when the
// operation starts, and one with its outcome when it is judged.
class RepeatedRequests final : public Operation {
    Q_OBJECT

  public:
    enum class State { kIdle, kSending, kAwaitingSearch, kSearching, kDone };

    explicit RepeatedRequests(PacketSender send, RepeatTiming timing = {},
                              QObject* parent = nullptr);
    ~RepeatedRequests() override;

    void setJournal(JournalSink journal) { m_journal = std::move(journal); }
    // A last look at the verdicts before they are journaled and shown (who
    // answers for a new address, operations/address_guard).
    using Recheck =
        std::function<void(std::vector<CameraOutcome>& outcomes, const OperationOrder& order)>;
    void setRecheck(Recheck recheck) { m_recheck = std::move(recheck); }
    // The job proves itself with this search; zero `backWithin`: one search
    // after the rounds.
    void setProvingSearch(ProvingSearch search, std::chrono::milliseconds backWithin) {
        m_prove = std::move(search);
        m_backWithin = backWithin;
    }

    // Starts the order; one still running is cancelled first.
    void Start(OperationOrder order);
    // One round; tests call it to step time.
    void OnTick();
    // The search that proves it: the caller says when it starts, hands over
    // every batch of answers as it arrives, and says when it ended.
    void OnSearchStarted();
    void OnAnswers(const std::vector<SearchPacket>& answers);
    void OnSearchEnded();
    // A camera that should restart has not settled yet and the wait is not
    // over: a caller that can search again may do so.
    bool wantsAnotherSearch(std::chrono::milliseconds backWithin) const;
    // Judges every camera by what came so far, journals it and ends.
    void Finish();
    // Ends at once; cameras not judged yet are cancelled.
    void Cancel() override;
    // Stops without a word; the owner is going.
    void Shutdown();

    State state() const { return m_state; }
    bool running() const override { return m_state != State::kIdle && m_state != State::kDone; }
    bool sending() const { return m_state == State::kSending; }
    OperationKind kind() const { return m_order.kind; }
    const OperationOrder& order() const { return m_order; }
    int roundsSent() const { return m_roundsSent; }
    int rounds() const;
    std::size_t camerasToChange() const;
    std::size_t requestsPerRound() const { return m_requestCount; }
    std::size_t sendFailures() const { return m_sendFailures; }
    const std::string& firstSendFailure() const { return m_firstSendFailure; }
    std::chrono::milliseconds sinceFirstRound() const;

  signals:
    // A new operation began; the verdicts of the last one are history.
    void started();
    void allRoundsSent();
    // A request could not be sent; the transport's message.
    void messageRaised(const QString& message);

  private:
    struct Sightings {
        std::vector<Sighting> byMac;     // under the MAC it had (and, after a MAC change, keeps)
        std::vector<Sighting> byNewMac;  // under the MAC asked for
    };

    void SendRound();
    void RoundsSent();
    // The proving searches of a job that runs its own.
    void Prove();
    CameraOutcome Judge(std::size_t index) const;
    // Journals every outcome and says so.
    void End();

    PacketSender m_send;
    RepeatTiming m_timing;
    JournalSink m_journal;
    Recheck m_recheck;
    ProvingSearch m_prove;
    std::chrono::milliseconds m_backWithin{0};
    QTimer m_timer;
    QElapsedTimer m_clock;  // from the first round
    OperationOrder m_order;
    std::vector<Sightings> m_sightings;
    // MAC key -> (camera index, under its new MAC)
    std::unordered_map<std::uint64_t, std::pair<std::size_t, bool>> m_byMac;
    State m_state = State::kIdle;
    int m_roundsSent = 0;
    std::uint64_t m_searchRound = 0;
    std::size_t m_requestCount = 0;
    std::size_t m_sendFailures = 0;
    std::string m_firstSendFailure;
};

}  // namespace velmora
