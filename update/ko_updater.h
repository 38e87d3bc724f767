#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include "update/firmware_file.h"
#include "update/progress_listener.h"
#include "update/update_progress.h"
#include "update/upload_connection.h"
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
// The request goes from the shared file's bytes straight to the kernel in as
// large slices as it takes (the first packet alone first), never copied into a
// buffer of the upload's own.
//
// Only what the camera's TCP stack has acknowledged counts: a camera cannot
// have written what it has not received, and a notice or reboot sent before it
// has the whole file would ruin it. The acknowledged bytes are read from the
// kernel as the kernel takes more and on a poll (50 ms while sending, 10 ms once
// every byte is with the kernel), and they alone make the UPDATE_SENDING
// percentages: 0 first, then strictly rising, "100 %" only when every byte of
// the request is acknowledged.
//
// A write-progress datagram is judged by what is unacknowledged (of the whole
// request) when it arrives: with more than kTrustedUnacked (64 KiB) it is false
// and dropped for good, never replayed, a 100 as much as any other; with less
// the camera may have read it all while its acknowledgement is on the way, so
// the report is held until every byte is acknowledged and then counts (a held
// 100 is not replaced by a later, lower one). Reports after that count as they
// come. States:
//   idle           made, target set
//   connecting     until the camera accepts (connect time-out); write
//                  progress now is dropped
//   sending        the request is handed to the kernel as it has room (stall
//                  time-out while no byte is taken or acknowledged)
//   awaiting acks  every byte is with the kernel; the acknowledgements are
//                  polled faster until the last one (stall time-out as above)
//   writing        "100 %" and "Writing.." reported, then a held report;
//                  follows the camera's write progress (progress time-out); the
//                  camera may close the connection
//   ended          after Finish, Fail or Cancel
// A reset, close or error before every byte is acknowledged fails at once,
// with the acknowledged count in its reason; one after it ends nothing. An
// upload that ends before every byte is acknowledged (a failure, Cancel) resets
// its connection, never closes it in order: a lax camera could take the cut
// request for a whole one.
class CKOUpdater final : public QObject {
    Q_OBJECT

  public:
    // At most this may be unacknowledged when a write-progress report counts:
    // a camera's stack may hold back its acknowledgement of what the camera has
    // already read by about one unscaled TCP window.
    static constexpr std::uint64_t kTrustedUnacked = 64 * 1024;

    CKOUpdater(std::int32_t slot, std::int32_t row, std::shared_ptr<const FirmwareFile> file,
               ProgressListener& listener, UploadTimeouts timeouts = {}, QObject* parent = nullptr);
    ~CKOUpdater() override;

    // The camera's address as dotted text and its HTTP port as read from its row.
    void SetTarget(const QString& host, int port);
    // Reports UPDATE_SENDING 0 and starts connecting.
    void Run();
    // Ends the upload at once, without a further report; a connection still
    // open is reset.
    void Cancel();

    bool ended() const { return m_phase == Phase::kEnded; }
    // It failed because this machine ran out of descriptors, not for anything
    // the camera did: the upload may be tried again once others have ended.
    bool lackedResources() const { return m_lackedResources; }
    std::int32_t slot() const { return m_slot; }
    const QString& host() const { return m_host; }
    // Bytes of the whole request (head, file and tail) that the camera's TCP
    // stack has acknowledged, by the kernel's own count at the last sample:
    // equal to requestBytes() once sending is over, and at a reset or close what
    // the camera had acknowledged by then (the count in the Fail reason). Kept
    // after the end, until the uploader is destroyed.
    std::uint64_t acknowledgedBytes() const { return m_acked; }
    // The whole request's size in bytes, head and tail included; known from
    // Run() on (0 before, and when there is no file).
    std::uint64_t requestBytes() const { return m_requestBytes; }

  signals:
    // reason: why it failed, for UPDATE_FAIL; empty otherwise.
    void progressReported(velmora::UpdateProgress progress, QString reason);

  private:
    enum class Phase { kIdle, kConnecting, kSending, kAwaitingAcks, kWriting, kEnded };

    void Connect();
    void OnConnected();
    void OnConnectFailed(int error);
    void OnStall();
    // The camera closed or reset the connection, or it failed.
    void OnConnectionEnded();
    void EnterAwaitingAcks();
    // Reads what the camera has acknowledged and acts on it: the percentage,
    // the end of sending when it is everything, a Fail when the connection is
    // gone before it.
    void CheckAcks();
    void OnAllAcknowledged();
    // Hands the kernel as much of the rest of the request as it takes.
    void SendRequest();
    void LogChunksSent(std::uint64_t before);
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
    bool m_lackedResources = false;
    std::optional<UploadRequest> m_request;
    std::uint64_t m_requestBytes = 0;
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_bytesSent = 0;  // handed to the kernel
    std::uint64_t m_acked = 0;      // acknowledged by the camera's stack
    UploadPercentRule m_percent;
    bool m_subscribed = false;
    std::optional<int> m_heldPercent;  // arrived with little unacknowledged; a 100 stays
    UploadConnection m_connection;
    QTimer m_ackPoll;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QTimer m_progressTimer;
};

}  // namespace velmora
