#include "update/ko_updater.h"

#include <QHostAddress>
#include <algorithm>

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
// Write progress that arrives before the last write was confirmed; a camera
// sends a few, one per step of its flash writing.
constexpr std::size_t kMaxEarlyPercents = 256;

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
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { Fail("connect timed out"); });
    connect(&m_stallTimer, &QTimer::timeout, this, &CKOUpdater::OnStall);
    connect(&m_progressTimer, &QTimer::timeout, this,
            [this] { Fail("no write progress from the camera"); });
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
        Fail("not a dotted IPv4 address");
        return;
    }
    if (m_port <= 0 || m_port > 65535) {
        Fail("no usable HTTP port");
        return;
    }
    if (!m_file) {
        Fail("no firmware file");
        return;
    }
    // Listening starts before the first byte goes out: the camera may have read
    // the whole request, and begun reporting, before this side has heard that
    // its last write went out.
    if (!m_listener.isOpen() ||
        !m_listener.Subscribe(m_hostIpv4, [this](int percent) { OnWritePercent(percent); })) {
        Fail("no write-progress listener for this camera");
        return;
    }
    m_subscribed = true;
    m_phase = Phase::kConnecting;
    m_connectTimer.start();
    m_socket.connectToHost(address, static_cast<quint16>(m_port));
}

void CKOUpdater::OnConnected() {
    m_connectTimer.stop();
    m_phase = Phase::kSending;
    const std::span<const std::uint8_t> bytes(m_file->bytes);
    m_request.emplace(FormatUploadHead(m_host.toStdString(), bytes.size(), m_file->name), bytes);
    const std::string host = m_host.toStdString();
    qCDebug(lcUpdate, "[%s] Html Header Post : File Size=%d ", host.c_str(),
            static_cast<int>(m_request->layout().firstPacketLength));
    qCDebug(lcUpdate, "[%s] Content Data : File  ContentSize = %lld ", host.c_str(),
            static_cast<long long>(m_request->layout().bodyLength));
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

void CKOUpdater::OnBytesWritten(qint64) {
    if (m_phase != Phase::kSending) {
        return;
    }
    // Counted from what the socket still holds rather than summed from the
    // signals, which a socket may fold together.
    m_bytesSent = m_bytesQueued - static_cast<std::uint64_t>(m_socket.bytesToWrite());
    m_stallTimer.start();  // progress: the wait starts again
    ReportProgress(m_request->layout().fileLength, m_bytesSent);
    if (m_bytesSent >= m_request->size()) {
        m_stallTimer.stop();
        EnterWriting();
        return;
    }
    SendRequest();
}

void CKOUpdater::OnStall() {
    if (m_phase == Phase::kSending && m_nextWrite == m_request->writeCount() &&
        m_socket.bytesToWrite() == 0) {
        OnBytesWritten(0);  // all of it went out; only its report was missed
        return;
    }
    Fail("write made no progress");
}

bool CKOUpdater::ReportProgress(std::uint64_t total, std::uint64_t sent) {
    const auto percent = m_percent.Rise(sent, total);
    if (percent) {
        Report(UPDATE_SENDING, *percent);
    }
    return percent.has_value();
}

void CKOUpdater::EnterWriting() {
    m_phase = Phase::kWriting;
    // The file is no longer needed by this upload.
    m_request.reset();
    m_file.reset();
    Report(UPDATE_WRITING, m_percent.last());
    m_progressTimer.start();
    std::vector<int> early;
    early.swap(m_earlyPercents);
    for (const int percent : early) {
        OnWritePercent(percent);
    }
}

void CKOUpdater::OnWritePercent(int percent) {
    if (m_phase == Phase::kConnecting || m_phase == Phase::kSending) {
        // Kept for when the request is known to be written, in arrival order.
        if (m_earlyPercents.size() < kMaxEarlyPercents) {
            m_earlyPercents.push_back(percent);
        }
        return;
    }
    if (m_phase != Phase::kWriting) {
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
    // Once the request is written the answer is never read: the camera may close.
    if (m_phase != Phase::kConnecting && m_phase != Phase::kSending) {
        return;
    }
    const std::string host = m_host.toStdString();
    const std::string text = m_socket.errorString().toStdString();
    if (m_phase == Phase::kSending && m_nextWrite <= 1) {
        qCDebug(lcUpdate, "[%s] HTML POST SEND ERROR(%s) ", host.c_str(), text.c_str());
    } else if (m_phase == Phase::kSending) {
        qCDebug(lcUpdate, "[%s] while Data Send Error ", host.c_str());
    }
    Q_UNUSED(error);
    Fail("socket error");
}

void CKOUpdater::Fail(const char* reason) {
    if (m_phase == Phase::kEnded) {
        return;
    }
    qCDebug(lcUpdate, "[%s] upload failed: %s", m_host.toStdString().c_str(), reason);
    Report(UPDATE_FAIL, m_percent.last());
    End();
}

void CKOUpdater::Report(UpdateState state, std::int32_t value) {
    if (m_reportFlag) {
        emit progressReported(UpdateProgress{state, m_slot, m_row, value});
    }
}

void CKOUpdater::End() {
    m_phase = Phase::kEnded;
    m_connectTimer.stop();
    m_stallTimer.stop();
    m_progressTimer.stop();
    if (m_subscribed) {
        m_listener.Unsubscribe(m_hostIpv4);
        m_subscribed = false;
    }
    m_request.reset();
    m_file.reset();
    m_socket.abort();
}

}  // namespace velmora
