#include "operations/firmware_rollout.h"

namespace velmora {

std::uint64_t FirmwareRollout::BytesOf(const Job& job) const {
    // What the camera acknowledged, not what was handed to the kernel.
    return job.uploader ? job.uploader->acknowledgedBytes() : 0;
}

RolloutTotals FirmwareRollout::totals() const {
    RolloutTotals totals;
    totals.cameras = static_cast<int>(m_jobs.size());
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        const Job& job = m_jobs[i];
        const CameraOutcome& result = outcomes()[i];
        const OutcomeStatus status = result.outcome.status;
        const bool skipped = job.phase == Phase::kDone && status == OutcomeStatus::kSkipped;
        if (!skipped) {
            totals.bytesTotal += job.requestSize;
        }
        switch (job.phase) {
            case Phase::kWaiting:
                ++totals.waiting;
                break;
            case Phase::kUploading:
                ++totals.uploading;
                totals.bytesSent += BytesOf(job);
                break;
            case Phase::kReturning:
                ++totals.returning;
                totals.bytesSent += result.firmware->bytes;
                break;
            case Phase::kDone:
                ++totals.done;
                totals.bytesSent += result.firmware->bytes;
                totals.failed += status == OutcomeStatus::kVerified ||
                                         status == OutcomeStatus::kFinished || skipped
                                     ? 0
                                     : 1;
                break;
        }
    }
    return totals;
}

}  // namespace velmora
