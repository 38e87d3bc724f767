#include "update/ko_updater.h"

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

void CKOUpdater::EnterAwaitingAcks() {
    m_phase = Phase::kAwaitingAcks;
    m_stallTimer.start();
    m_ackPoll.setInterval(kAckPoll);
    m_ackPoll.start();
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
