#include "update/ko_updater.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include <QHostAddress>

#include "protocol/qt_text.h"
#include "update/fail_reasons.h"
#include "update/update_log.h"

namespace velmora {
namespace {

// How often the acknowledgements are looked at: while sending, often enough
// for the percentage to move smoothly and seldom enough for thousands of
// uploads; once every byte is with the kernel, short against a camera's flash
// writing, long against the event loop.
constexpr std::chrono::milliseconds kSendPoll{50};
constexpr std::chrono::milliseconds kAckPoll{10};

}  // namespace

CKOUpdater::CKOUpdater(std::int32_t slot, std::int32_t row,
                       std::shared_ptr<const FirmwareFile> file, ProgressListener& listener,
                       UploadTimeouts timeouts, QObject* parent)
    : QObject(parent),
      m_slot(slot),
      m_row(row),
      m_file(std::move(file)),
      m_listener(listener),
      m_timeouts(timeouts) {
    qRegisterMetaType<velmora::UpdateProgress>();
    for (QTimer* timer : {&m_connectTimer, &m_stallTimer, &m_progressTimer}) {
        timer->setSingleShot(true);
    }
    m_connectTimer.setInterval(m_timeouts.connect);
    m_stallTimer.setInterval(m_timeouts.stall);
    m_progressTimer.setInterval(m_timeouts.progress);
    m_ackPoll.setInterval(kAckPoll);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { Fail(kReasonConnectTimeout); });
    connect(&m_stallTimer, &QTimer::timeout, this, &CKOUpdater::OnStall);
    connect(&m_progressTimer, &QTimer::timeout, this,
            [this] { Fail(NoWriteProgressReason(m_timeouts.progress)); });
    connect(&m_ackPoll, &QTimer::timeout, this, &CKOUpdater::CheckAcks);
    connect(&m_connection, &UploadConnection::connected, this, &CKOUpdater::OnConnected);
    connect(&m_connection, &UploadConnection::connectFailed, this, &CKOUpdater::OnConnectFailed);
    connect(&m_connection, &UploadConnection::writable, this, &CKOUpdater::SendRequest);
    connect(&m_connection, &UploadConnection::ended, this, &CKOUpdater::OnConnectionEnded);
}

CKOUpdater::~CKOUpdater() {
    m_reportFlag = false;
    End();
}

void CKOUpdater::SetTarget(const QString& host, int port) {
    m_host = host;
    m_port = port;
}

void CKOUpdater::Run() {
    if (m_phase != Phase::kIdle) {
        return;
    }
    if (m_file) {
        const std::span<const std::uint8_t> bytes(m_file->bytes);
        m_request.emplace(FormatUploadHead(m_host.toStdString(), bytes.size(), m_file->name),
                          bytes);
        m_requestBytes = m_request->size();
        m_fileBytes = m_request->layout().fileLength;
    }
    Report(UPDATE_SENDING, 0);
    Connect();
}

void CKOUpdater::Cancel() {
    m_reportFlag = false;
    End();
}

void CKOUpdater::Connect() {
    // A dotted IPv4 address only: a name would need a lookup beyond this machine,
    // and the address is what the camera answered with.
    const QHostAddress address(m_host);
    bool isIpv4 = false;
    m_hostIpv4 = address.toIPv4Address(&isIpv4);
    if (!isIpv4 || m_host.count(QLatin1Char('.')) != 3) {
        qCDebug(lcUpdate, "CKOUpdater::Connect DNS address resolve error");
        Fail(kReasonNotDotted);
        return;
    }
    if (m_port <= 0 || m_port > 65535) {
        Fail(kReasonNoHttpPort);
        return;
    }
    if (!m_request) {
        Fail(kReasonFileCannotBeOpened);
        return;
    }
    // Listening starts before the first byte goes out, so that nothing the
    // camera says about its flash is missed once it has the whole request.
    if (!m_listener.isOpen()) {
        Fail(kReasonProgressPortUnavailable);
        return;
    }
    if (!m_listener.Subscribe(m_hostIpv4, [this](int percent) { OnWritePercent(percent); })) {
        Fail(kReasonAddressTaken);
        return;
    }
    m_subscribed = true;
    m_phase = Phase::kConnecting;
    m_connectTimer.start();
    if (const int error = m_connection.Connect(m_hostIpv4, static_cast<std::uint16_t>(m_port))) {
        OnConnectFailed(error);
    }
}

void CKOUpdater::OnConnected() {
    m_connectTimer.stop();
    m_phase = Phase::kSending;
    const std::string host = m_host.toStdString();
    qCDebug(lcUpdate, "[%s] Html Header Post : File Size=%d ", host.c_str(),
            static_cast<int>(m_request->layout().firstPacketLength));
    qCDebug(lcUpdate, "[%s] Content Data : File  ContentSize = %lld ", host.c_str(),
            static_cast<long long>(m_request->layout().bodyLength));
    m_ackPoll.setInterval(kSendPoll);
    m_ackPoll.start();
    SendRequest();
}

void CKOUpdater::OnConnectFailed(int error) {
    if (m_phase != Phase::kConnecting) {
        return;
    }
    m_lackedResources = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
    Fail(error == ECONNREFUSED ? std::string(kReasonConnectionRefused)
                               : "cannot connect: " + std::generic_category().message(error));
}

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

void CKOUpdater::EnterAwaitingAcks() {
    m_phase = Phase::kAwaitingAcks;
    m_stallTimer.start();
    m_ackPoll.setInterval(kAckPoll);
    m_ackPoll.start();
    CheckAcks();
}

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

void CKOUpdater::Fail(std::string_view reason) {
    if (m_phase == Phase::kEnded) {
        return;
    }
    qCDebug(lcUpdate, "[%s] upload failed: %.*s", m_host.toStdString().c_str(),
            static_cast<int>(reason.size()), reason.data());
    Report(UPDATE_FAIL, m_percent.last(), QStringFromUtf8(reason));
    End();
}

void CKOUpdater::Report(UpdateState state, std::int32_t value, const QString& reason) {
    if (m_reportFlag) {
        emit progressReported(UpdateProgress{state, m_slot, m_row, value}, reason);
    }
}

void CKOUpdater::End() {
    m_phase = Phase::kEnded;
    m_connectTimer.stop();
    m_stallTimer.stop();
    m_progressTimer.stop();
    m_ackPoll.stop();
    if (m_subscribed) {
        m_listener.Unsubscribe(m_hostIpv4);
        m_subscribed = false;
    }
    m_request.reset();
    m_file.reset();
    if (m_requestBytes > 0 && m_acked == m_requestBytes) {
        m_connection.Close();
    } else {
        m_connection.Reset();
    }
}

}  // namespace velmora
