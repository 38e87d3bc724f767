#include "browser/search_cycle.h"

#include <QPointer>

#include "net/millisecond_ticks.h"

namespace velmora {
SearchCycle::SearchCycle(const SendSocket& sender, SearchAnswers& model, SearchTiming timing,
                         TickCount tickCount, QObject* parent)
    : QObject(parent),
      m_sender(sender),
      m_model(model),
      m_timing(timing),
      m_tickCount(tickCount ? std::move(tickCount) : TickCount(&MillisecondTicks)) {
    m_searchTimer.setInterval(m_timing.interval);
    m_stopTimer.setInterval(m_timing.grace);
    m_stopTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, &SearchCycle::OnSearchTimer);
    connect(&m_stopTimer, &QTimer::timeout, this, &SearchCycle::OnStopTimer);
    if (m_timing.untilQuiet) {
        m_quietTimer.setSingleShot(true);
        connect(&m_quietTimer, &QTimer::timeout, this, &SearchCycle::OnQuietTimer);
        connect(this, &SearchCycle::camerasListed, this, &SearchCycle::OnRowsAdded);
    }
    if (m_timing.onvifCredentials) {
        m_onvif = std::make_unique<onvif::OnvifSearch>(m_sender.source(),
                                                       *m_timing.onvifCredentials, m_timing.onvif);
        connect(m_onvif.get(), &onvif::OnvifSearch::described, this,
                [this](const OnvifSighting& sighting) { TakeOnvif(sighting); });
    }
}

SearchCycle::~SearchCycle() {
    Shutdown();
}

void SearchCycle::StartAction() {
    if (!m_receiver.running()) {
        if (const TransportError error = m_receiver.StartReceiver(
                [self = QPointer<SearchCycle>(this)](ReceivedAnswers&& batch) {
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, batch = std::move(batch)]() mutable {
                            if (self) {
                                self->TakeBatch(std::move(batch));
                            }
                        },
                        Qt::QueuedConnection);
                },
                m_timing.answerPort,
                [self = QPointer<SearchCycle>(this)](const std::string& message) {
                    // The holder of the port ended and it could not be taken over.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, text = QString::fromStdString(message)] {
                            if (self) {
                                emit self->messageRaised(text);
                            }
                        },
                        Qt::QueuedConnection);
                })) {
            emit messageRaised(QString::fromStdString(*error));
            return;
        }
        if (m_searchTimer.isActive()) {
            m_searchTimer.stop();
            SetProgress(0);
        }
        m_searchTimer.start();
        m_quietTimer.stop();
        m_requestsSent = 0;
        m_clock.start();
        m_lastNewTick.reset();
        m_state = State::kSearching;
        m_model.StartSearch();
        RefreshLocalSubnets();
        StartOnvif();
        emit searchStarted();
        return;
    }
    if (m_searchTimer.isActive()) {
        m_searchTimer.stop();
        SetProgress(0);
    }
    m_stopTimer.stop();
    m_stopTimer.start();
    m_state = State::kStopping;
    emit stopRequested();
}

void SearchCycle::TakeBatch(ReceivedAnswers batch) {
    // Every answer, repeats included, for whoever proves a command by this search.
    emit answersReceived(batch.packets);
    const auto round = static_cast<std::uint64_t>(m_requestsSent);
    if (m_model.TakeAnswers(std::move(batch), round, std::chrono::milliseconds(m_clock.elapsed())) >
        0) {
        emit camerasListed();
    }
}

void SearchCycle::OnSearchTimer() {
    if (m_receiver.running()) {
        if (const TransportError error =
                m_sender.SendPacket(SearchPacket::MakeSearchRequest(m_tickCount()))) {
            emit messageRaised(QString::fromStdString(*error));
        }
        emit requestSent();
        if (++m_requestsSent == 1 && m_timing.untilQuiet) {
            // The quiet is counted from the first request until a camera is new.
            m_lastNewTick = m_tickCount();
            ArmQuietTimer(0);
        }
    }
    if (m_progress < m_timing.requests) {
        SetProgress(m_progress + 1);
    }
    if (m_progress == m_timing.requests) {
        StartAction();
    }
}

void SearchCycle::OnStopTimer() {
    m_stopTimer.stop();
    m_receiver.StopReceiver();
    StopOnvif();
    m_state = State::kIdle;
    emit searchEnded();
}

void SearchCycle::OnQuietTimer() {
    if (m_state == State::kIdle || !m_timing.untilQuiet || !m_lastNewTick) {
        return;
    }
    const std::uint32_t age = m_tickCount() - *m_lastNewTick;
    if (age < m_timing.untilQuiet->count()) {
        ArmQuietTimer(age);
        return;
    }
    if (m_onvif && m_onvif->describing() > 0) {
        // A device being described is a camera still coming.
        m_quietTimer.start(std::chrono::milliseconds(50));
        return;
    }
    Shutdown();
    emit searchEnded();
}

void SearchCycle::OnRowsAdded() {
    if (m_state != State::kIdle && m_lastNewTick) {
        m_lastNewTick = m_tickCount();
    }
}

void SearchCycle::ArmQuietTimer(std::uint32_t age) {
    m_quietTimer.start(*m_timing.untilQuiet - std::chrono::milliseconds(age));
}

void SearchCycle::Shutdown() {
    if (m_searchTimer.isActive()) {
        m_searchTimer.stop();
        SetProgress(0);
    }
    m_stopTimer.stop();
    m_quietTimer.stop();
    m_receiver.StopReceiver();
    StopOnvif();
    m_state = State::kIdle;
}

void SearchCycle::RefreshLocalSubnets() {
    // Without them no row is flagged as outside; the search reports the
    // interfaces' trouble itself.
    // The sender's reading, which its first request uses too: one interface
    // list per search, not one for the flags and another for sending.
    m_model.SetSearchCards(m_sender.Cards().cards);
}

void SearchCycle::SetProgress(int position) {
    m_progress = position;
    emit progressChanged(position);
}

}  // namespace velmora
