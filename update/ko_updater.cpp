#include "update/ko_updater.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <QHostAddress>

#include "protocol/qt_text.h"
#include "update/fail_reasons.h"
#include "update/update_log.h"

namespace velmora {
namespace {

// Bytes handed to the socket ahead of the system: enough to keep the
// connection busy between two turns of the event loop, and a share of one
// budget for all uploads at once, so memory does not grow with their number.
constexpr qint64 kQueueAhead = 512 * 1024;
constexpr qint64 kQueueAheadLeast = 32 * 1024;
constexpr qint64 kQueueBudget = 24 * 1024 * 1024;

qint64 QueueAhead(std::size_t uploads) {
    const qint64 share = kQueueBudget / static_cast<qint64>(std::max<std::size_t>(1, uploads));
    return std::clamp(share, kQueueAheadLeast, kQueueAhead);
}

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
    connect(&m_socket, &QTcpSocket::connected, this, &CKOUpdater::OnConnected);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &CKOUpdater::OnBytesWritten);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CKOUpdater::OnSocketError);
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
    // A reset, never an orderly close: a lax camera could take the cut request
    // for a whole one. Qt's abort() alone closes in order.
    if (const qintptr fd = m_socket.socketDescriptor(); fd != -1 && m_phase != Phase::kEnded) {
        const linger reset{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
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
    m_socket.connectToHost(address, static_cast<quint16>(m_port));
}

void CKOUpdater::OnConnected() {
    m_connectTimer.stop();
    m_acks = UnackedBytesWatch(m_socket.socketDescriptor());
    if (!m_acks.watching()) {
        m_lackedResources = errno == EMFILE || errno == ENFILE;
        Fail(kReasonCannotFollowAcks);
        return;
    }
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

void CKOUpdater::SendRequest() {
    const std::string host = lcUpdate().isDebugEnabled() ? m_host.toStdString() : std::string();
    const qint64 ahead = QueueAhead(m_listener.subscriberCount());
    while (m_nextWrite < m_request->writeCount() && m_socket.bytesToWrite() < ahead) {
        const UploadWrite write = m_request->write(m_nextWrite);
        m_request->VisitBytes(write.offset, write.length, [this](std::span<const std::uint8_t> p) {
            m_socket.write(reinterpret_cast<const char*>(p.data()), static_cast<qint64>(p.size()));
        });
        if (m_nextWrite > 0) {
            qCDebug(lcUpdate, "[%s] Send Data : Index = %lld, CRC=%d, Len=%d Pos=%lld ",
                    host.c_str(), static_cast<long long>(m_nextWrite - 1), 0,
                    static_cast<int>(write.length),
                    static_cast<long long>(write.offset - m_request->layout().firstPacketLength));
        }
        m_bytesQueued += write.length;
        ++m_nextWrite;
    }
    if (m_bytesSent < m_bytesQueued && !m_stallTimer.isActive()) {
        m_stallTimer.start();
    }
}

bool CKOUpdater::AllHandedOver() const {
    return m_request && m_nextWrite == m_request->writeCount() && m_socket.bytesToWrite() == 0;
}

void CKOUpdater::OnBytesWritten(qint64) {
    if (m_phase != Phase::kSending) {
        return;
    }
    // Counted from what the socket still holds rather than summed from the
    // signals, which a socket may fold together.
    m_bytesSent = m_bytesQueued - static_cast<std::uint64_t>(m_socket.bytesToWrite());
    m_stallTimer.start();  // progress: the wait starts again
    if (AllHandedOver()) {
        EnterAwaitingAcks();
        return;
    }
    CheckAcks();
    if (m_phase == Phase::kSending) {
        SendRequest();
    }
}

void CKOUpdater::EnterAwaitingAcks() {
    m_phase = Phase::kAwaitingAcks;
    m_bytesSent = m_bytesQueued;
    m_stallTimer.start();
    m_ackPoll.setInterval(kAckPoll);
    m_ackPoll.start();
    CheckAcks();
}

void CKOUpdater::CheckAcks() {
    if (m_phase != Phase::kSending && m_phase != Phase::kAwaitingAcks) {
        return;
    }
    const std::optional<AckSample> sample = m_acks.sample(m_bytesSent);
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
    m_acks.reset();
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
    if (m_phase == Phase::kSending && AllHandedOver()) {
        OnBytesWritten(0);  // all of it went out; only its report was missed
        return;
    }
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

void CKOUpdater::OnSocketError(QAbstractSocket::SocketError error) {
    if (m_phase == Phase::kConnecting) {
        m_lackedResources = error == QAbstractSocket::SocketResourceError;
        Fail(error == QAbstractSocket::ConnectionRefusedError
                 ? std::string(kReasonConnectionRefused)
                 : "cannot connect: " + m_socket.errorString().toStdString());
        return;
    }
    // Once every byte is acknowledged the answer is never read: the camera may close.
    if (m_phase != Phase::kSending && m_phase != Phase::kAwaitingAcks) {
        return;
    }
    const std::string host = m_host.toStdString();
    const std::string text = m_socket.errorString().toStdString();
    if (m_phase == Phase::kSending && m_nextWrite <= 1) {
        qCDebug(lcUpdate, "[%s] HTML POST SEND ERROR(%s) ", host.c_str(), text.c_str());
    } else {
        qCDebug(lcUpdate, "[%s] while Data Send Error (%s)", host.c_str(), text.c_str());
    }
    // The kernel tells how the connection ended and what the camera had
    // acknowledged by then; a camera that closes in order acknowledges, in the
    // same segment, all it read, and when that was everything the upload went
    // through.
    CheckAcks();
    if (m_phase == Phase::kSending || m_phase == Phase::kAwaitingAcks) {
        // The connection itself stands: the error is the socket's own.
        Fail(ConnectionLostReason(text, m_acked, m_requestBytes));
    }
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
    m_socket.abort();
    m_acks.reset();
}

}  // namespace velmora
