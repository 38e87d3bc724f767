#include <algorithm>
#include <system_error>
#include <utility>

#include "update/fail_reasons.h"
#include "update/ko_updater.h"
#include "update/update_log.h"

// What the camera has acknowledged, and the write progress judged by it.
namespace velmora {

void CKOUpdater::CheckAcks() {
    if (m_phase != Phase::kSending && m_phase != Phase::kAwaitingAcks) {
        return;
    }
    const std::optional<AckSample> sample = m_connection.Sample(m_bytesSent);
    if (sample && sample->acked > m_acked) {
        m_acked = std::min(sample->acked, m_requestBytes);
        m_stallTimer.start();  // the camera is still taking bytes
    }
    if (m_acked == m_requestBytes) {
        OnAllAcknowledged();
        return;
    }
    if (!sample || sample->end == ConnectionEnd::kReset) {
        Fail(ConnectionResetReason(m_acked, m_requestBytes));
        return;
    }
    if (sample->end == ConnectionEnd::kClosed) {
        Fail(ConnectionClosedReason(m_acked, m_requestBytes));
        return;
    }
    if (sample->end == ConnectionEnd::kFailed) {
        Fail(ConnectionLostReason(std::generic_category().message(sample->error), m_acked,
                                  m_requestBytes));
        return;
    }
    // "100 %" waits for the last byte's acknowledgement.
    if (UploadPercentRule::Percent(m_acked, m_fileBytes) < 100) {
        if (const auto percent = m_percent.Rise(m_acked, m_fileBytes)) {
            Report(UPDATE_SENDING, *percent);
        }
    }
}

void CKOUpdater::OnAllAcknowledged() {
    m_ackPoll.stop();
    m_stallTimer.stop();
    m_phase = Phase::kWriting;
    // The file is no longer needed by this upload.
    m_request.reset();
    m_file.reset();
    if (m_percent.last() < 100) {
        m_percent.setLast(100);
        Report(UPDATE_SENDING, 100);
    }
    Report(UPDATE_WRITING, m_percent.last());
    m_progressTimer.start();
    if (const auto held = std::exchange(m_heldPercent, std::nullopt)) {
        OnWritePercent(*held);
    }
}

void CKOUpdater::OnStall() {
    const std::uint64_t before = m_acked;
    CheckAcks();
    if ((m_phase == Phase::kSending || m_phase == Phase::kAwaitingAcks) && m_acked == before) {
        Fail(kReasonWriteStalled);
    }
}

void CKOUpdater::OnWritePercent(int percent) {
    // Judged by what the camera has acknowledged when the report arrives, not
    // by which notification came first.
    CheckAcks();
    switch (m_phase) {
        case Phase::kConnecting:
            qCDebug(lcUpdate, "[%s] write progress %d before connecting: dropped",
                    m_host.toStdString().c_str(), percent);
            return;
        case Phase::kSending:
        case Phase::kAwaitingAcks:
            if (m_requestBytes - m_acked > kTrustedUnacked) {
                // The camera cannot have read this far: the report is false,
                // and stays so however the upload goes on.
                qCDebug(lcUpdate, "[%s] write progress %d with %llu bytes unacknowledged: dropped",
                        m_host.toStdString().c_str(), percent,
                        static_cast<unsigned long long>(m_requestBytes - m_acked));
                return;
            }
            if (m_heldPercent != kWriteFinished) {
                m_heldPercent = percent;
            }
            return;
        case Phase::kWriting:
            break;
        case Phase::kIdle:
        case Phase::kEnded:
            return;
    }
    if (percent == kWriteFinished) {
        Report(UPDATE_FINISH, 100);
        End();
        return;
    }
    m_percent.setLast(percent);
    Report(UPDATE_WRITE_PROGRESS, percent);
    m_progressTimer.start();
}

void CKOUpdater::OnConnectionEnded() {
    // Once every byte is acknowledged the answer is never read: the camera may close.
    if (m_phase != Phase::kSending && m_phase != Phase::kAwaitingAcks) {
        return;
    }
    qCDebug(lcUpdate, "[%s] while Data Send Error (connection ended)",
            m_host.toStdString().c_str());
    // The kernel tells how the connection ended and what the camera had
    // acknowledged by then; a camera that closes in order acknowledges, in the
    // same segment, all it read, and when that was everything the upload went
    // through.
    CheckAcks();
}

}  // namespace velmora
