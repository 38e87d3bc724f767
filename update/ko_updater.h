#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "update/firmware_file.h"
#include "update/progress_listener.h"
#include "update/update_progress.h"
#include "update/upload_request.h"

Q_DECLARE_METATYPE(velmora::UpdateProgress)

namespace velmora {

// Each one ends the upload with UPDATE_FAIL.
struct UploadTimeouts {
    std::chrono::milliseconds connect{10000};    // until the camera accepts the connection
    std::chrono::milliseconds stall{30000};      // a write that takes no byte
    std::chrono::milliseconds progress{120000};  // without a write-progress datagram
};

// Uploads one firmware file to one camera by HTTP POST and then follows the
// camera's write progress through the shared listener. Event-driven on the
// thread that owns it; reports go out as `progressReported`, which receivers
// connect queued, the way a posted message arrives.
class CKOUpdater final : public QObject {
    Q_OBJECT

  public:
    CKOUpdater(std::int32_t slot, std::int32_t row, std::shared_ptr<const FirmwareFile> file,
               ProgressListener& listener, UploadTimeouts timeouts = {}, QObject* parent = nullptr);
    ~CKOUpdater() override;

    // The camera's address as dotted text and its HTTP port as read from its row.
    void SetTarget(const QString& host, int port);
    // Reports UPDATE_SENDING 0 and starts connecting.
    void Run();
    // Ends the upload at once, without a further report.
    void Cancel();

    bool ended() const { return m_phase == Phase::kEnded; }
    std::int32_t slot() const { return m_slot; }
    const QString& host() const { return m_host; }

  signals:
    void progressReported(velmora::UpdateProgress progress);

  private:
    enum class Phase { kIdle, kConnecting, kSending, kWriting, kEnded };

    void Connect();
    void OnConnected();
    void OnBytesWritten(qint64 bytes);
    void OnStall();
    void OnSocketError(QAbstractSocket::SocketError error);
    // Hands the socket the next writes while little is queued.
    void SendRequest();
    bool ReportProgress(std::uint64_t total, std::uint64_t sent);
    void EnterWriting();
    void OnWritePercent(int percent);
    void Fail(const char* reason);
    void Report(UpdateState state, std::int32_t value);
    void End();

    std::int32_t m_slot;
    std::int32_t m_row;
    bool m_reportFlag = true;
    std::shared_ptr<const FirmwareFile> m_file;
    ProgressListener& m_listener;
    UploadTimeouts m_timeouts;
    QString m_host;
    std::uint32_t m_hostIpv4 = 0;
    int m_port = 0;
    Phase m_phase = Phase::kIdle;
    std::optional<UploadRequest> m_request;
    std::uint64_t m_nextWrite = 0;
    std::uint64_t m_bytesQueued = 0;
    std::uint64_t m_bytesSent = 0;
    UploadPercentRule m_percent;
    bool m_subscribed = false;
    std::vector<int> m_earlyPercents;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QTimer m_progressTimer;
};

}  // namespace velmora
