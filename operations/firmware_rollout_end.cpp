#include <algorithm>

#include "cameras/camera_columns.h"
#include "operations/firmware_rollout.h"

// How cameras and the rollout end: each camera's outcome, the canaries'
// decision over the rest, a cancel, and the end of the whole.

namespace velmora {

void FirmwareRollout::Finish(std::size_t index, Outcome outcome) {
    Job& job = m_jobs[index];
    if (job.phase == Phase::kDone) {
        return;
    }
    if (job.phase == Phase::kReturning) {
        m_returning.erase(MacKey(job.camera.record.macAddress()));
        if (m_returning.empty()) {
            m_searchTimer.stop();
        }
    }
    job.deadline.reset();
    job.sightings.clear();
    job.sightings.shrink_to_fit();
    job.phase = Phase::kDone;
    CameraOutcome& result = mutableOutcomes()[index];
    result.outcome = std::move(outcome);
    result.firmware->seconds =
        job.started.isValid() ? static_cast<double>(job.started.elapsed()) / 1000.0 : 0;
    ++m_done;
    // A result line for every camera with a request line, and only for those.
    if (m_journal && job.started.isValid()) {
        m_journal(OutcomeJournalLine(kJournalCommand, result));
    }
    emit cameraDone(static_cast<int>(index));
    emit cameraStateChanged(static_cast<int>(index), CameraState::kDone);
    if (index < m_canaries) {
        AfterCanaries();
    }
    if (m_running && m_done == static_cast<int>(m_jobs.size())) {
        End();
    }
}

void FirmwareRollout::AfterCanaries() {
    for (std::size_t i = 0; i < m_canaries; ++i) {
        if (m_jobs[i].phase != Phase::kDone) {
            return;
        }
    }
    if (m_gate != m_canaries) {
        return;  // already decided
    }
    const auto canaryEnd = outcomes().begin() + static_cast<std::ptrdiff_t>(m_canaries);
    const auto notVerified =
        std::find_if(outcomes().begin(), canaryEnd,
                     [](const CameraOutcome& r) { return !r.outcome.verified(); });
    if (notVerified == canaryEnd) {
        m_gate = m_jobs.size();
        Pump();
        return;
    }
    // A canary that did not take the file stops the rollout: nothing goes to the rest.
    m_gate = m_jobs.size() + 1;
    const std::string reason = "canary " + FormatMacColumn(notVerified->mac) + " " +
                               std::string(OutcomeStatusText(notVerified->outcome.status));
    for (std::size_t i = m_canaries; i < m_jobs.size(); ++i) {
        Finish(i, {OutcomeStatus::kSkipped, reason});
    }
}

void FirmwareRollout::Cancel() {
    if (!m_running) {
        return;
    }
    // Nothing starts any more, and no canary decides anything.
    m_next = m_jobs.size();
    m_gate = m_jobs.size() + 1;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        Job& job = m_jobs[i];
        std::optional<Outcome> outcome;
        switch (job.phase) {
            case Phase::kWaiting:
                outcome = Outcome{OutcomeStatus::kSkipped, "stopped before its upload started"};
                break;
            case Phase::kUploading: {
                const std::uint64_t acked = BytesOf(job);
                const std::uint64_t total = job.uploader ? job.uploader->requestBytes() : 0;
                mutableOutcomes()[i].firmware->bytes = acked;
                // A camera with every byte may be writing its flash: it is left
                // alone, and the operator told how to finish.
                outcome = total > 0 && acked >= total
                              ? Outcome{OutcomeStatus::kCancelled,
                                        "had the whole file; not rebooted: reboot it to finish"}
                              : Outcome{OutcomeStatus::kCancelled,
                                        "stopped with " + std::to_string(acked) + " of " +
                                            std::to_string(total) +
                                            " bytes acknowledged; it keeps its old firmware"};
                break;
            }
            case Phase::kReturning:
                outcome = Outcome{OutcomeStatus::kCancelled,
                                  "rebooted; stopped before it answered again"};
                break;
            case Phase::kDone:
                break;
        }
        if (job.uploader) {
            job.uploader->Cancel();
            job.uploader.reset();
        }
        if (outcome) {
            Finish(i, std::move(*outcome));
        }
    }
    m_uploading = 0;
    End();
}

void FirmwareRollout::End() {
    if (!m_running) {
        return;
    }
    m_running = false;
    ++m_generation;
    m_searchTimer.stop();
    m_returning.clear();
    m_receiver.StopReceiver();
    m_listener.Close();
    m_file.reset();
    emit finished();
}

}  // namespace velmora
