#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "update/fail_reasons.h"
#include "update/ko_updater.h"
#include "update/update_log.h"

// Handing the request to the kernel, the first packet alone and the rest in large slices.
namespace velmora {

void CKOUpdater::SendRequest() {
    if (m_phase != Phase::kSending) {
        return;
    }
    // The first packet goes alone, as cameras have always received it; the rest
    // in as large slices as the kernel takes.
    const std::uint64_t firstPacket = m_request->layout().firstPacketLength;
    const std::uint64_t before = m_bytesSent;
    while (m_bytesSent < m_requestBytes) {
        const std::uint64_t end = m_bytesSent < firstPacket ? firstPacket : m_requestBytes;
        std::array<iovec, 3> pieces{};
        std::size_t count = 0;
        m_request->VisitBytes(
            m_bytesSent, end - m_bytesSent, [&](std::span<const std::uint8_t> piece) {
                pieces[count++] = {const_cast<std::uint8_t*>(piece.data()), piece.size()};
            });
        const UploadConnection::Sent sent = m_connection.Send({pieces.data(), count});
        m_bytesSent += sent.bytes;
        if (sent.error == EAGAIN) {
            break;
        }
        if (sent.error != 0) {
            LogChunksSent(before);
            CheckAcks();
            if (m_phase == Phase::kSending) {
                Fail(ConnectionLostReason(std::generic_category().message(sent.error), m_acked,
                                          m_requestBytes));
            }
            return;
        }
        if (m_bytesSent < end) {
            break;  // the kernel is full for now
        }
    }
    LogChunksSent(before);
    if (m_bytesSent > before) {
        m_stallTimer.start();  // progress: the wait starts again
    } else if (!m_stallTimer.isActive()) {
        m_stallTimer.start();
    }
    if (m_bytesSent == m_requestBytes) {
        m_connection.WatchWritable(false);
        EnterAwaitingAcks();
        return;
    }
    m_connection.WatchWritable(true);
    CheckAcks();
}

void CKOUpdater::LogChunksSent(std::uint64_t before) {
    if (!lcUpdate().isDebugEnabled() || m_bytesSent == before) {
        return;
    }
    // One line per chunk of the body, as the request is cut into them, though
    // the kernel takes many at once.
    const std::string host = m_host.toStdString();
    const std::uint64_t firstPacket = m_request->layout().firstPacketLength;
    std::uint64_t index = before <= firstPacket ? 1 : 1 + (before - firstPacket) / kChunkSize;
    for (; index < m_request->writeCount(); ++index) {
        const UploadWrite write = m_request->write(index);
        if (write.offset + write.length > m_bytesSent) {
            break;
        }
        qCDebug(lcUpdate, "[%s] Send Data : Index = %lld, CRC=%d, Len=%d Pos=%lld ", host.c_str(),
                static_cast<long long>(index - 1), 0, static_cast<int>(write.length),
                static_cast<long long>(write.offset - firstPacket));
    }
}

}  // namespace velmora
