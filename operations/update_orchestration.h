#pragma once

#include <cstdint>
#include <vector>

#include <QObject>
#include <QString>

#include "browser/camera_table_model.h"
#include "journal/journal_entry.h"
#include "operations/firmware_rollout.h"
#include "update/update_prompts.h"

namespace velmora {

struct UpdateSettings {
    std::uint16_t progressPort = kWriteProgressPort;
    std::uint16_t answerPort = kAnswerPort;
    UploadTimeouts timeouts;
    // The proof after each reboot: one search request every 2 s until the
    // camera answers restarted with a new version, or this long.
    std::chrono::milliseconds backWithin{600000};
    std::chrono::milliseconds searchEvery{2000};
};

// The window's UPDATE: the firmware engine with every selected camera at once
// and no canary. It asks the question, reads the file, and maps the engine's
// reports to the UPDATE cells of the cameras by MAC, never by row, so that
// sorting, deleting or a new search cannot give one camera another's texts.
// After the uploads the engine proves each rebooted camera by a light search;
// the cells keep their texts and `finished` hands over every outcome.
//
// The window implements UpdatePrompts (dialog 203, message boxes, the question
// before closing during an update), locks its controls on
// updateRunningChanged, pauses the proof's search around its own searches and
// hands it their answers.
class UpdateOrchestration final : public QObject {
    Q_OBJECT

  public:
    UpdateOrchestration(CameraTableModel& model, const SendSocket& sender, UpdatePrompts& prompts,
                        UpdateSettings settings = {}, QObject* parent = nullptr);
    ~UpdateOrchestration() override;

    void setJournal(JournalSink journal) { m_rollout.setJournal(std::move(journal)); }

    // UPDATE after its checks, with the selected rows in list order. Returns
    // true when the update started (or every camera failed at once).
    bool StartUpdate(const std::vector<std::size_t>& selectedRows, const QString& path);

    // The window is closing: true when it may close, having cancelled a running
    // update after the operator agreed. A proof alone is cancelled without asking.
    bool RequestClose();
    // Ends every upload and the proof at once; no further report arrives.
    void CancelUpdate();

    // Uploads are running: the window's controls stay locked.
    bool running() const { return m_uploading; }
    // After the uploads, rebooted cameras are still searched for.
    bool proving() const { return m_rollout.running() && !m_uploading; }
    int activeUploads() const { return m_rollout.activeUploads(); }
    FirmwareRollout& rollout() { return m_rollout; }
    // Every camera's outcome once `finished` went out, in selection order.
    const std::vector<CameraOutcome>& outcomes() const { return m_outcomes; }

  signals:
    // true when the uploads start, false when the last one has ended.
    void updateRunningChanged(bool running);
    // Every camera has its outcome: uploads and proof are over.
    void finished();

  private:
    void OnStatus(int index, const RolloutStatus& status, const QString& reason);
    void SetCell(const MacAddress& mac, const QString& text, const QString& reason);
    void FailEveryCamera(std::string_view reason);
    void SetUploading(bool uploading);
    void OnRolloutEnded();

    CameraTableModel& m_model;
    UpdatePrompts& m_prompts;
    FirmwareRollout m_rollout;
    std::vector<MacAddress> m_macs;  // of the cameras the running update started with
    std::vector<CameraOutcome> m_outcomes;
    bool m_uploading = false;
};

}  // namespace velmora
