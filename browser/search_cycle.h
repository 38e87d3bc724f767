#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "browser/camera_table_model.h"
#include "protocol/transport.h"

namespace velmora {

struct SearchTiming {
    int requests = 50;                        // the progress bar's range
    std::chrono::milliseconds interval{200};  // timer 100
    std::chrono::milliseconds grace{4000};    // timer 200
    std::uint16_t answerPort = kAnswerPort;
};

// The timed search: open the receiver, clear the table, multicast a search
// request per interval, then listen for the grace period and close the
// receiver. The tick handlers are public so that tests can step time.
class SearchCycle final : public QObject {
    Q_OBJECT

  public:
    enum class State { kIdle, kSearching, kStopping };
    using TickCount = std::function<std::uint32_t()>;

    SearchCycle(const SendSocket& sender, CameraTableModel& model, SearchTiming timing = {},
                TickCount tickCount = {}, QObject* parent = nullptr);
    ~SearchCycle() override;

    // Starts a search when none runs, otherwise asks the running one to stop.
    void StartAction();
    void OnSearchTimer();  // timer 100
    void OnStopTimer();    // timer 200
    // Stops both timers and the receiver; used when the window goes.
    void Shutdown();

    State state() const { return m_state; }
    bool running() const { return m_receiver.running(); }
    int progress() const { return m_progress; }
    const SearchTiming& timing() const { return m_timing; }

  signals:
    void searchStarted();  // the button reads "STOP"; command buttons and header off
    void stopRequested();  // the button is disabled until the grace period ends
    void searchEnded();    // the button reads "START"; command buttons and header on
    void progressChanged(int position);
    void messageRaised(const QString& message);  // for the operator, letter for letter

  private:
    void SetProgress(int position);

    const SendSocket& m_sender;
    CameraTableModel& m_model;
    SearchTiming m_timing;
    TickCount m_tickCount;
    Receiver m_receiver;
    QTimer m_searchTimer;
    QTimer m_stopTimer;
    State m_state = State::kIdle;
    int m_progress = 0;
};

}  // namespace velmora
