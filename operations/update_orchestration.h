#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "browser/camera_table_model.h"
#include "journal/change_request.h"
#include "protocol/transport.h"
#include "update/firmware_file.h"
#include "update/ko_updater.h"
#include "update/progress_listener.h"
#include "update/update_prompts.h"

namespace velmora {

struct UpdateSettings {
    std::uint16_t progressPort = kWriteProgressPort;
    UploadTimeouts timeouts;
};

// One camera's report as the operator sees it.
struct CameraUpdateReport {
    MacAddress mac{};
    QString host;
    UpdateProgress progress;
    QString text;    // the UPDATE column's text
    QString reason;  // why it failed, for a Fail; empty otherwise
};

// The window's side of a firmware update: one uploader per selected camera,
// all at once, with their reports followed by camera (MAC), never by row, so
// sorting, deleting or a new search cannot send one camera's progress, notice
// or reboot to another.
//
// The window owns one of these beside its model and send socket and:
// - implements UpdatePrompts: ConfirmUpdate shows CNotifyDlg (dialog 203) with
//   the count, ShowUpdateMessage a message box, ConfirmCancelUpdate asks before
//   closing during an update;
// - on UPDATE, after its own checks, calls StartUpdate(selected rows in list
//   order, the path read from edit 1001);
// - connects updateRunningChanged to lock (true) or free (false) the controls
//   an update must not be disturbed by; which ones is the window's choice;
// - in its close handling calls RequestClose() and stays open when it is false.
class UpdateOrchestration final : public QObject {
    Q_OBJECT

  public:
    UpdateOrchestration(CameraTableModel& model, const SendSocket& sender, UpdatePrompts& prompts,
                        UpdateSettings settings = {}, QObject* parent = nullptr);
    ~UpdateOrchestration() override;

    // Each update that starts gives it one line per camera.
    void setJournal(std::function<void(const ChangeRequest&)> journal) {
        m_journal = std::move(journal);
    }

    // UPDATE after its checks, with the selected rows in list order. Returns
    // true when uploads were started.
    bool StartUpdate(const std::vector<std::size_t>& selectedRows, const QString& path);
    // The same with the file already read (the command line refuses a bad file
    // before it searches).
    bool StartUpdate(const std::vector<std::size_t>& selectedRows, FirmwareLoad firmware);

    // reason: why it failed, for UPDATE_FAIL.
    void OnUpdateProgress(const UpdateProgress& progress, const QString& reason = {});
    void CheckUpdateDone();

    // The window is closing: true when it may close, having cancelled a running
    // update after the operator agreed.
    bool RequestClose();
    // Ends every upload at once; no further report arrives.
    void CancelUpdate();

    bool running() const { return m_running; }
    int slotCount() const { return static_cast<int>(m_jobs.size()); }
    int activeUploads() const;

  signals:
    // true when an update starts, false when its last upload has ended.
    void updateRunningChanged(bool running);
    void cameraReported(const velmora::CameraUpdateReport& report);
    void updateEnded(int finished, int failed);

  private:
    // One selected camera, identified by its MAC for the whole update.
    struct Job {
        MacAddress mac{};
        SearchPacket record;  // its stored record when the update started
        QString host;
        int port = 0;
        std::int32_t row = 0;
        std::unique_ptr<CKOUpdater> uploader;
        bool ended = false;  // its slot is empty: no report is taken any more
    };

    template <class LoadFirmware>
    bool Start(const std::vector<std::size_t>& selectedRows, LoadFirmware&& load);
    void FailEveryCamera(std::string_view reason);
    void SendRequest(const Job& job, PacketOp op);
    void ShowMessage(std::string_view text);

    CameraTableModel& m_model;
    const SendSocket& m_sender;
    UpdatePrompts& m_prompts;
    std::function<void(const ChangeRequest&)> m_journal;
    UpdateSettings m_settings;
    ProgressListener m_listener;
    std::vector<Job> m_jobs;  // the uploader slots
    bool m_running = false;
    std::uint64_t m_generation = 0;  // reports of an earlier update are stale
    int m_finished = 0;
    int m_failed = 0;
};

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::CameraUpdateReport)
