#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "journal/journal_entry.h"
#include "net/transport.h"
#include "operations/camera_outcome.h"
#include "operations/operation.h"
#include "operations/rollout_status.h"
#include "update/firmware_file.h"
#include "update/ko_updater.h"
#include "update/progress_listener.h"
#include "verify/sighting.h"

namespace velmora {

// One camera of a rollout as its search answer showed it: MAC, address, HTTP
// port and version are read from the record.
struct RolloutCamera {
    SearchPacket record;
    std::string label;   // from a plan, or empty
    CardIndex card = 0;  // it answered on: its notice and reboot go out of it
};

// This PC's steady clock in milliseconds.
std::chrono::milliseconds SteadyMilliseconds();

struct RolloutSettings {
    int parallel = 0;  // at most this many uploads at once; 0: all at once
    int canary = 0;    // the first cameras that go alone and must be verified first
    bool verify = true;
    std::chrono::milliseconds backWithin{600000};  // a first boot may check its file system
    std::chrono::milliseconds searchEvery{2000};   // light: one search request per interval
    std::uint16_t progressPort = kWriteProgressPort;
    std::uint16_t answerPort = kAnswerPort;
    UploadTimeouts timeouts;
    // The time a camera's restart is measured by; tests step their own.
    std::function<std::chrono::milliseconds()> clock = SteadyMilliseconds;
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

// The one firmware engine, for the window (every selected camera at once, no
// canary) and the command line (a whole site): uploads one shared file with at
// most `parallel` uploads at once, canaries first, sends each camera its own
// update notice and reboot, never another's, then proves each camera by a
// light search (one request every `searchEvery`) until its answers show a
// restart and a new version, or `backWithin` passes. Every answer of an
// awaited camera counts, not only the first (one may answer once more before
// it goes down); the core's JudgeUpdate decides.
//
// A kind of Operation: each camera waits, sends (its upload), is proved (its
// light search) and is done; its finer RolloutStatus is for the window's
// cells. `finished` follows the last camera's outcome or a Cancel.
//
// Cameras that wait hold their record only: memory is the file plus what the
// running uploads need, whatever the number of cameras.
class FirmwareRollout final : public Operation {
    Q_OBJECT

  public:
    FirmwareRollout(const SendSocket& sender, RolloutSettings settings, QObject* parent = nullptr);
    ~FirmwareRollout() override;

    // One line per camera when its upload starts, and one with its outcome.
    void setJournal(JournalSink journal) { m_journal = std::move(journal); }

    // Starts the rollout, in the given order. Returns the operator's message,
    // having sent nothing, when the progress port cannot be opened or the file
    // is missing.
    std::optional<QString> Start(std::vector<RolloutCamera> cameras,
                                 std::shared_ptr<const FirmwareFile> file);
    // Ends every upload and search at once: uploads in flight are reset and no
    // notice or reboot goes out after it; unfinished cameras are cancelled (one
    // that had the whole file is said to need a reboot), waiting ones skipped.
    void Cancel() override;
    // Only one program part can hold the answer port: while another search
    // holds it, the proof's own receiver steps aside and the other search's
    // answers are handed in through OnAnswers.
    void PauseSearch();
    void ResumeSearch();
    void OnAnswers(const std::vector<SearchPacket>& answers);

    bool running() const override { return m_running; }
    // Some camera still waits for or runs its upload.
    bool uploading() const;
    const RolloutSettings& settings() const { return m_settings; }
    // outcomes(): in the order given to Start; each is final once cameraDone named it.
    RolloutTotals totals() const;
    int uploadCap() const { return m_cap; }
    int activeUploads() const { return m_uploading; }
    // Write-progress datagrams the kernel dropped for want of room since Start.
    std::uint64_t progressDropped() const { return m_listener.droppedDatagrams(); }

    // Public so that tests can step the search without waiting for its timer.
    void OnSearchTimer();

  signals:
    // Waiting, for a camera that cannot start at once, then each report of its
    // uploader; a Fail carries its reason.
    void cameraStatus(int index, const RolloutStatus& status, const QString& reason);
    // Rebooted, now searched for.
    void cameraSearching(int index);
    void cameraDone(int index);
    // An awaited camera answered after its reboot, whether or not that settles it.
    void cameraAnswered(int index);
    // No camera waits for or runs an upload any more; the proof may go on.
    void uploadsEnded();
    void messageRaised(const QString& message);

  private:
    enum class Phase { kWaiting, kUploading, kReturning, kDone };
    static constexpr std::string_view kJournalCommand = "firmware_update";

    struct Job {
        RolloutCamera camera;
        QString host;
        int port = 0;
        Phase phase = Phase::kWaiting;
        bool verify = true;
        std::unique_ptr<CKOUpdater> uploader;
        std::unique_ptr<QTimer> deadline;
        QElapsedTimer started;
        std::chrono::milliseconds rebootAt{0};  // by RolloutSettings::clock
        std::vector<Sighting> sightings;
        std::uint64_t requestSize = 0;
        bool journaled = false;  // its request line is written
    };

    void Reset(std::size_t count);
    void PrepareJob(std::size_t index, RolloutCamera camera);
    void Pump();
    void StartUpload(std::size_t index);
    void OnProgress(std::size_t index, const UpdateProgress& progress, const QString& reason);
    void BeginReturn(std::size_t index);
    void Judge(std::size_t index, bool waitOver);
    void Finish(std::size_t index, Outcome outcome);
    void AfterCanaries();
    void SendTo(const Job& job, PacketOp op);
    TransportError StartReceiver();
    void StopSearching();
    void End();
    std::uint64_t BytesOf(const Job& job) const;

    const SendSocket& m_sender;
    RolloutSettings m_settings;
    JournalSink m_journal;
    ProgressListener m_listener;
    Receiver m_receiver;
    QTimer m_searchTimer;
    std::shared_ptr<const FirmwareFile> m_file;
    std::vector<Job> m_jobs;
    std::unordered_map<std::uint64_t, std::size_t> m_returning;  // by MAC
    std::size_t m_next = 0;                                      // the next waiting camera
    std::deque<std::size_t> m_again;  // back to waiting: this machine lacked descriptors
    std::size_t m_gate = 0;           // cameras before it may start
    std::size_t m_canaries = 0;
    int m_cap = 0;
    int m_uploading = 0;
    int m_done = 0;
    std::uint64_t m_round = 0;       // search requests sent
    std::uint64_t m_generation = 0;  // reports of an earlier rollout are stale
    bool m_running = false;
    bool m_paused = false;
};

}  // namespace velmora
