#include "operations/update_orchestration.h"

#include <QFile>

#include "protocol/address_text.h"
#include "protocol/qt_text.h"
#include "update/fail_reasons.h"
#include "update/update_log.h"
#include "update/update_messages.h"

namespace velmora {
namespace {

RolloutSettings WindowRollout(const UpdateSettings& settings) {
    RolloutSettings rollout;
    rollout.progressPort = settings.progressPort;
    rollout.answerPort = settings.answerPort;
    rollout.timeouts = settings.timeouts;
    rollout.backWithin = settings.backWithin;
    rollout.searchEvery = settings.searchEvery;
    return rollout;
}

}  // namespace

UpdateOrchestration::UpdateOrchestration(CameraTableModel& model, const SendSocket& sender,
                                         UpdatePrompts& prompts, UpdateSettings settings,
                                         QObject* parent)
    : QObject(parent),
      m_model(model),
      m_prompts(prompts),
      m_rollout(sender, WindowRollout(settings)) {
    connect(&m_rollout, &FirmwareRollout::cameraStatus, this, &UpdateOrchestration::OnStatus);
    connect(&m_rollout, &FirmwareRollout::uploadsEnded, this, [this] { SetUploading(false); });
    connect(&m_rollout, &Operation::finished, this, &UpdateOrchestration::OnRolloutEnded);
    connect(&m_rollout, &FirmwareRollout::messageRaised, this,
            [this](const QString& message) { m_prompts.ShowUpdateMessage(message); });
}

UpdateOrchestration::~UpdateOrchestration() {
    m_rollout.disconnect(this);
}

bool UpdateOrchestration::StartUpdate(const std::vector<std::size_t>& selectedRows,
                                      const QString& path) {
    if (selectedRows.empty()) {
        return false;
    }
    // One set of uploads: a second update would take over the first one's cameras.
    if (m_uploading) {
        m_prompts.ShowUpdateMessage(QStringFromLatin1(kUpdateAlreadyRunning));
        return false;
    }
    // The cameras are taken now, by MAC: the table may change while the
    // question is open, and the question names exactly these cameras.
    std::vector<RolloutCamera> cameras;
    for (const std::size_t row : selectedRows) {
        if (row < m_model.cameras().size()) {
            const CameraRow& listed = m_model.cameras().row(row);
            cameras.push_back(RolloutCamera{listed.record, {}, listed.card});
        }
    }
    if (cameras.empty() || !m_prompts.ConfirmUpdate(static_cast<int>(cameras.size()))) {
        return false;
    }
    FirmwareLoad firmware = LoadFirmwareFile(QFile::encodeName(path).toStdString());
    if (firmware.error == FirmwareError::kRefused) {
        m_prompts.ShowUpdateMessage(QString::fromStdString(firmware.message));
        return false;
    }
    // A proof of an earlier update gives way to the new one.
    m_rollout.Cancel();
    m_macs.clear();
    for (const RolloutCamera& camera : cameras) {
        m_macs.push_back(camera.record.macAddress());
    }
    m_outcomes.clear();
    SetUploading(true);
    if (firmware.error == FirmwareError::kCannotOpen) {
        qCWarning(lcUpdate) << "firmware file:" << QString::fromStdString(firmware.message);
        FailEveryCamera(kReasonFileCannotBeOpened);
        return true;
    }
    if (const auto message = m_rollout.Start(std::move(cameras), std::move(firmware.file))) {
        m_prompts.ShowUpdateMessage(*message);
        FailEveryCamera(kReasonProgressPortUnavailable);
    }
    return true;
}

void UpdateOrchestration::OnStatus(int index, const RolloutStatus& status, const QString& reason) {
    const auto text = RolloutStatusText(status);
    if (text && index >= 0 && static_cast<std::size_t>(index) < m_macs.size()) {
        SetCell(m_macs[static_cast<std::size_t>(index)], QString::fromStdString(*text), reason);
    }
}

void UpdateOrchestration::SetCell(const MacAddress& mac, const QString& text,
                                  const QString& reason) {
    // The camera may have moved, left the table or come back in a new search.
    const std::size_t row = m_model.cameras().FindByMac(mac);
    if (row != CameraList::npos) {
        m_model.setUpdateText(row, text.toStdString(), reason);
    }
}

void UpdateOrchestration::FailEveryCamera(std::string_view reason) {
    const QString why = QStringFromUtf8(reason);
    m_outcomes.clear();
    for (std::size_t i = 0; i < m_macs.size(); ++i) {
        SetCell(m_macs[i], QStringLiteral("Fail"), why);
        const std::size_t row = m_model.cameras().FindByMac(m_macs[i]);
        CameraOutcome outcome;
        outcome.mac = m_macs[i];
        if (row != CameraList::npos) {
            outcome.ip = m_model.cameras().row(row).record.ipAddress();
        }
        outcome.outcome = {OutcomeStatus::kFailed, std::string(reason)};
        m_outcomes.push_back(std::move(outcome));
    }
    SetUploading(false);
    emit finished();
}

void UpdateOrchestration::SetUploading(bool uploading) {
    if (m_uploading == uploading) {
        return;
    }
    m_uploading = uploading;
    emit updateRunningChanged(uploading);
}

void UpdateOrchestration::OnRolloutEnded() {
    SetUploading(false);
    m_outcomes = m_rollout.outcomes();
    emit finished();
}

bool UpdateOrchestration::RequestClose() {
    if (m_uploading && !m_prompts.ConfirmCancelUpdate()) {
        return false;
    }
    CancelUpdate();
    return true;
}

void UpdateOrchestration::CancelUpdate() {
    if (!m_rollout.running()) {
        return;
    }
    // Nothing of it reaches the window any more.
    m_rollout.blockSignals(true);
    m_rollout.Cancel();
    m_rollout.blockSignals(false);
    m_outcomes = m_rollout.outcomes();
    SetUploading(false);
}

}  // namespace velmora
