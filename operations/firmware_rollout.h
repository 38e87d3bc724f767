#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "protocol/transport.h"
#include "update/firmware_file.h"
#include "update/ko_updater.h"
#include "update/progress_listener.h"
#include "update/rollout_result.h"

namespace velmora {

// One camera of a rollout as its search answer showed it: MAC, address, HTTP
// port and version are read from the record.
struct RolloutCamera {
    SearchPacket record;
    std::string label;  // from a plan, or empty
};

struct RolloutSettings {
    int parallel = 0;  // at most this many uploads at once; 0: all at once
    int canary = 0;    // the first cameras that go alone and must be verified first
    bool verify = true;
    std::chrono::milliseconds backWithin{600000};  // a first boot may check its file system
    std::chrono::milliseconds searchEvery{2000};   // light: one search request per interval
    std::uint16_t progressPort = kWriteProgressPort;
    std::uint16_t answerPort = kAnswerPort;
    UploadTimeouts timeouts;
};

// For a live summary line.
struct RolloutTotals {
    int cameras = 0;
    int done = 0;
    int failed = 0;  // done, but not verified (or finished, without proof)
    int waiting = 0;
    int uploading = 0;
    int returning = 0;  // rebooted, searched for
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesTotal = 0;  // of every camera that is not skipped
};

// A firmware rollout over many cameras: uploads one shared file with at most
// `parallel` uploads at once, canaries first, then proves each camera's new
// firmware after its reboot by searching for it until it answers by MAC.
//
// Each camera gets its own update notice and reboot, never another's. Cameras
// that wait hold their record only: memory is the file plus what the running
// uploads need, whatever the number of cameras.
class Rollout final : public QObject {
    Q_OBJECT

  public:
    Rollout(const SendSocket& sender, RolloutSettings settings, QObject* parent = nullptr);
    ~Rollout() override;

    // Starts the rollout, in the given order. Returns the operator's message,
    // having sent nothing, when the progress port or the answer port cannot be
    // opened or the file is missing.
    std::optional<QString> Start(std::vector<RolloutCamera> cameras,
                                 std::shared_ptr<const FirmwareFile> file);
    // Ends every upload and search at once; unfinished cameras become failed
    // ("cancelled"), waiting ones skipped.
    void Cancel();

    bool running() const { return m_running; }
    const RolloutSettings& settings() const { return m_settings; }
    // In the order given to Start; each is final once cameraDone named it.
    const std::vector<RolloutResult>& results() const { return m_results; }
    RolloutTotals totals() const;
    int uploadCap() const { return m_cap; }

    // Public so that tests can step the search without waiting for its timer.
    void OnSearchTimer();

  signals:
    // "Wait" for a camera that cannot start at once, the UPDATE column's
    // texts, "Searching" after the reboot, then the result's status text.
    void cameraStatus(int index, const QString& text);
    void cameraDone(int index);
    // An awaited camera answered after its reboot, whether or not that settles it.
    void cameraAnswered(int index);
    void rolloutEnded();
    void messageRaised(const QString& message);

  private:
    enum class Phase { kWaiting, kUploading, kReturning, kDone };

    struct Job {
        RolloutCamera camera;
        QString host;
        int port = 0;
        Phase phase = Phase::kWaiting;
        bool verify = true;
        std::unique_ptr<CKOUpdater> uploader;
        std::unique_ptr<QTimer> deadline;
        QElapsedTimer started;
        QElapsedTimer sinceReboot;
        int lastPercent = 0;
        int noRestartRounds = 0;
        std::uint64_t lastRound = 0;
        std::uint64_t requestSize = 0;
    };

    void Pump();
    void StartUpload(std::size_t index);
    void OnProgress(std::size_t index, const UpdateProgress& progress, const QString& reason);
    void OnAnswers(const std::vector<SearchPacket>& answers);
    void BeginReturn(std::size_t index);
    void Finish(std::size_t index, RolloutStatus status, std::string detail);
    void AfterCanaries();
    void SendTo(const Job& job, PacketOp op);
    void StopSearching();
    void End();
    void SetStatus(std::size_t index, const QString& text);

    const SendSocket& m_sender;
    RolloutSettings m_settings;
    ProgressListener m_listener;
    Receiver m_receiver;
    QTimer m_searchTimer;
    std::shared_ptr<const FirmwareFile> m_file;
    std::vector<Job> m_jobs;
    std::vector<RolloutResult> m_results;
    std::unordered_map<std::uint64_t, std::size_t> m_returning;  // by MAC
    std::size_t m_next = 0;                                      // the next waiting camera
    std::size_t m_gate = 0;                                      // cameras before it may start
    std::size_t m_canaries = 0;
    int m_cap = 0;
    int m_uploading = 0;
    int m_done = 0;
    std::uint64_t m_round = 0;       // search requests sent
    std::uint64_t m_generation = 0;  // reports of an earlier rollout are stale
    bool m_running = false;
};

}  // namespace velmora
