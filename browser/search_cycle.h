#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "browser/search_answers.h"
#include "net/transport.h"
#include "onvif/onvif_search.h"

namespace velmora {

struct SearchTiming {
    int requests = 50;                        // the progress bar's range
    std::chrono::milliseconds interval{200};  // timer 100
    std::chrono::milliseconds grace{4000};    // timer 200
    std::uint16_t answerPort = kAnswerPort;
    // Scripts need not wait the whole cycle: when set, the search ends once a
    // request has gone out and no new camera has answered for this long.
    std::optional<std::chrono::milliseconds> untilQuiet{};
    // ONVIF discovery beside the record search, out of the same cards, with
    // these logins; without them the search hears Velmora's record only.
    std::shared_ptr<onvif::CredentialSource> onvifCredentials{};
    onvif::OnvifSearchTiming onvif{};
};

// The timed search: open the receiver, clear the table, multicast a search
// request per interval, then listen for the grace period and close the
// receiver. The tick handlers are public so that tests can step time.
class SearchCycle final : public QObject {
    Q_OBJECT

  public:
    enum class State { kIdle, kSearching, kStopping };
    using TickCount = std::function<std::uint32_t()>;

    SearchCycle(const SendSocket& sender, SearchAnswers& model, SearchTiming timing = {},
                TickCount tickCount = {}, QObject* parent = nullptr);
    ~SearchCycle() override;

    // Starts a search when none runs, otherwise asks the running one to stop.
    void StartAction();
    // A batch of answers as the receiver hands it over; tests hand their own.
    void TakeBatch(ReceivedAnswers batch);
    void OnSearchTimer();  // timer 100
    void OnStopTimer();    // timer 200
    // With `untilQuiet`: ends the search when the last new camera (or, before
    // any, the first request) is that old by the tick count, else waits the rest.
    void OnQuietTimer();
    // Stops both timers and the receiver; used when the window goes.
    void Shutdown();
    // Gives the table the subnets of the addresses this cycle sends from, which
    // its rows' other-subnet flags are judged by. Every search does it as it
    // starts (interfaces come and go between searches), so the window and every
    // command line's rows carry the same flags.
    void RefreshLocalSubnets();

    State state() const { return m_state; }
    bool running() const { return m_receiver.running(); }
    int progress() const { return m_progress; }
    int requestsSent() const { return m_requestsSent; }
    const SearchTiming& timing() const { return m_timing; }
    // The ONVIF side's counts, or null when it is off.
    const onvif::OnvifSearchCounts* onvifCounts() const;
    // A device described, as the ONVIF search hands it on; tests hand their own.
    void TakeOnvif(OnvifSighting sighting);

  signals:
    void searchStarted();  // the button reads "STOP"; command buttons and header off
    void stopRequested();  // the button is disabled until the grace period ends
    void searchEnded();    // the button reads "START"; command buttons and header on
    void progressChanged(int position);
    void requestSent();                          // a search request went to the cards, or was tried
    void messageRaised(const QString& message);  // for the operator, letter for letter
    // Each batch of answers as it arrives, before the table takes it.
    void answersReceived(const std::vector<velmora::SearchPacket>& answers);
    // A batch listed cameras not listed before.
    void camerasListed();
    // An ONVIF device described, before the table takes it.
    void onvifSighted(const velmora::OnvifSighting& sighting);
    // The first Probe went out; and, after it, each ONVIF device described.
    void onvifProbing();
    void onvifDescribed();

  private:
    void SetProgress(int position);
    void OnRowsAdded();
    void ArmQuietTimer(std::uint32_t age);
    void StartOnvif();
    void StopOnvif();

    const SendSocket& m_sender;
    SearchAnswers& m_model;
    SearchTiming m_timing;
    TickCount m_tickCount;
    Receiver m_receiver;
    QTimer m_searchTimer;
    QTimer m_stopTimer;
    QTimer m_quietTimer;
    State m_state = State::kIdle;
    int m_progress = 0;
    int m_requestsSent = 0;
    QElapsedTimer m_clock;  // from the search's start, for the directory's answers
    // Tick count of the last new camera, or of the first request before any.
    std::optional<std::uint32_t> m_lastNewTick;
    std::unique_ptr<onvif::OnvifSearch> m_onvif;
};

}  // namespace velmora
