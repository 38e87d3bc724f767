#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "update/firmware_file.h"
#include "update/progress_listener.h"
#include "update/unacked_bytes.h"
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
// connect queued, the way a posted message arrives. A Fail carries its reason.
//
// The upload counts as sent only when the camera's TCP stack has acknowledged
// every byte: a camera may claim 100 before it has the file, and a notice or
// reboot sent then would ruin it. States, in order:
//   idle           made, target set
//   connecting     until the camera accepts (connect time-out)
//   sending        the request is handed to the socket a little ahead of the
//                  kernel; write progress that arrives now is dropped, since
//                  the camera cannot have the whole file
//   awaiting acks  every byte is with the kernel; the unacknowledged count is
//                  polled until it is zero (stall time-out while it does not
//                  fall); the last write progress that arrives now is held
//   writing        "100 %" and "Writing.." reported; follows the camera's write
//                  progress (progress time-out); the camera may close the
//                  connection, and a held 100 finishes at once
//   ended          after Finish, Fail or Cancel
// A reset or close by the camera before every byte is acknowledged fails at once.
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
    // reason: why it failed, for UPDATE_FAIL; empty otherwise.
    void progressReported(velmora::UpdateProgress progress, QString reason);

  private:
    enum class Phase { kIdle, kConnecting, kSending, kAwaitingAcks, kWriting, kEnded };

    void Connect();
    void OnConnected();
    void OnBytesWritten(qint64 bytes);
    void OnStall();
    void OnSocketError(QAbstractSocket::SocketError error);
    // Every write queued and none left in the socket: the kernel has them all.
    bool AllHandedOver() const;
    void EnterAwaitingAcks();
    // Samples the unacknowledged count; true when it is known.
    bool SampleUnacked();
    void CheckAcks();
    void OnAllAcknowledged();
    std::uint64_t Unacknowledged() const;
    // Hands the socket the next writes while little is queued.
    void SendRequest();
    bool ReportProgress(std::uint64_t total, std::uint64_t sent);
    void EnterWriting();
    void OnWritePercent(int percent);
    void Fail(std::string_view reason);
    void Report(UpdateState state, std::int32_t value, const QString& reason = {});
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
    std::uint64_t m_unacked = 0;       // of the bytes with the kernel, at the last sample
    std::optional<int> m_heldPercent;  // reported while awaiting acks; a 100 stays
    QTcpSocket m_socket;
    UnackedBytesWatch m_acks;  // from connected until every byte is acknowledged
    QTimer m_ackPoll;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QTimer m_progressTimer;
};

}  // namespace velmora
