#include <QPointer>

#include "net/millisecond_ticks.h"
#include "operations/firmware_rollout.h"
#include "verify/command_verdicts.h"

// The proof after each camera's reboot: a light search of its own (or the
// answers of a search that holds the port meanwhile), judged as they come.

namespace velmora {
TransportError FirmwareRollout::StartReceiver() {
    if (m_receiver.running()) {
        return std::nullopt;
    }
    // Answers cross to this thread as values; a batch for a gone rollout is dropped.
    return m_receiver.StartReceiver(
        [self = QPointer<FirmwareRollout>(this)](ReceivedAnswers&& batch) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, batch = std::move(batch)] {
                    if (self) {
                        self->OnAnswers(batch.packets);
                    }
                },
                Qt::QueuedConnection);
        },
        m_settings.answerPort);
}

void FirmwareRollout::PauseSearch() {
    m_paused = true;
    m_receiver.StopReceiver();
}

void FirmwareRollout::ResumeSearch() {
    m_paused = false;
    if (m_running && (m_settings.verify || m_canaries > 0)) {
        StartReceiver();
    }
}

void FirmwareRollout::BeginReturn(std::size_t index) {
    Job& job = m_jobs[index];
    job.phase = Phase::kReturning;
    job.sightings.clear();
    m_returning[MacKey(job.camera.record.macAddress())] = index;
    job.deadline = std::make_unique<QTimer>();
    job.deadline->setSingleShot(true);
    job.deadline->setInterval(m_settings.backWithin);
    connect(job.deadline.get(), &QTimer::timeout, this, [this, index] { Judge(index, true); });
    job.deadline->start();
    emit cameraSearching(static_cast<int>(index));
    emit cameraStateChanged(static_cast<int>(index), CameraState::kProving);
    if (!m_searchTimer.isActive()) {
        m_searchTimer.start();
    }
}

void FirmwareRollout::OnSearchTimer() {
    if (m_returning.empty()) {
        m_searchTimer.stop();
        return;
    }
    if (!m_paused) {
        // Taken back from a search that held the port meanwhile.
        StartReceiver();
    }
    ++m_round;
    if (const TransportError error =
            m_sender.SendPacket(SearchPacket::MakeSearchRequest(MillisecondTicks()))) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

void FirmwareRollout::OnAnswers(const std::vector<SearchPacket>& answers) {
    for (const SearchPacket& answer : answers) {
        if (!m_running || !answer.isValidAnswer()) {
            continue;
        }
        const auto found = m_returning.find(MacKey(answer.macAddress()));
        if (found == m_returning.end()) {
            continue;
        }
        const std::size_t index = found->second;
        Job& job = m_jobs[index];
        job.sightings.push_back(Sighting{answer, m_settings.clock() - job.rebootAt, m_round});
        emit cameraAnswered(static_cast<int>(index));
        Judge(index, false);
    }
}

void FirmwareRollout::Judge(std::size_t index, bool waitOver) {
    Job& job = m_jobs[index];
    if (job.phase != Phase::kReturning) {
        return;
    }
    const std::chrono::milliseconds waited =
        waitOver ? m_settings.backWithin : m_settings.clock() - job.rebootAt;
    RestartJudgement judgement =
        JudgeUpdate(mutableOutcomes()[index].firmware->oldVersion, job.sightings, waited);
    if (!judgement.settled && !waitOver) {
        return;
    }
    if (!job.sightings.empty()) {
        mutableOutcomes()[index].firmware->newVersion =
            job.sightings.back().answer.firmwareVersion();
        mutableOutcomes()[index].seen = job.sightings.back().answer;
    }
    Finish(index, std::move(judgement.outcome));
}

}  // namespace velmora
