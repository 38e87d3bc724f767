#include "operations/update_orchestration.h"

#include <cctype>

#include <QFile>

#include "update/fail_reasons.h"
#include "update/report_requests.h"
#include "update/update_log.h"
#include "update/update_messages.h"
#include "update/update_progress.h"

namespace velmora {
namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The HTTP column read as its leading decimal number: an empty or non-numeric
// text gives 0, which no camera can be reached at.
int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    }
    return static_cast<int>(negative ? -std::min<long long>(value, 1LL << 31) : value);
}

}  // namespace

UpdateOrchestration::UpdateOrchestration(CameraTableModel& model, const SendSocket& sender,
                                         UpdatePrompts& prompts, UpdateSettings settings,
                                         QObject* parent)
    : QObject(parent),
      m_model(model),
      m_sender(sender),
      m_prompts(prompts),
      m_settings(settings),
      m_listener(settings.progressPort) {}

UpdateOrchestration::~UpdateOrchestration() {
    for (Job& job : m_jobs) {
        if (job.uploader) {
            job.uploader->Cancel();
        }
    }
}

bool UpdateOrchestration::StartUpdate(const std::vector<std::size_t>& selectedRows,
                                      const QString& path) {
    return Start(selectedRows,
                 [&path] { return LoadFirmwareFile(QFile::encodeName(path).toStdString()); });
}

bool UpdateOrchestration::StartUpdate(const std::vector<std::size_t>& selectedRows,
                                      FirmwareLoad firmware) {
    return Start(selectedRows, [&firmware] { return std::move(firmware); });
}

template <class LoadFirmware>
bool UpdateOrchestration::Start(const std::vector<std::size_t>& selectedRows, LoadFirmware&& load) {
    if (selectedRows.empty()) {
        return false;
    }
    // One set of slots: a second update would take over the first one's cameras.
    if (m_running) {
        ShowMessage(kUpdateAlreadyRunning);
        return false;
    }
    // The cameras are taken now, by MAC: the table may change while the
    // question is open, and the question names exactly these cameras.
    std::vector<Job> jobs;
    for (const std::size_t row : selectedRows) {
        if (row >= m_model.cameras().size()) {
            continue;
        }
        const CameraRow& camera = m_model.cameras().row(row);
        Job job;
        job.mac = camera.record.macAddress();
        job.record = camera.record;
        job.host = QString::fromStdString(camera.text(CameraColumn::kIp));
        job.port = LeadingNumber(camera.text(CameraColumn::kHttp));
        job.row = static_cast<std::int32_t>(row);
        jobs.push_back(std::move(job));
    }
    if (jobs.empty() || !m_prompts.ConfirmUpdate(static_cast<int>(jobs.size()))) {
        return false;
    }
    FirmwareLoad firmware = load();
    if (firmware.error == FirmwareError::kRefused) {
        ShowMessage(firmware.message);
        return false;
    }

    if (m_journal) {
        for (const Job& job : jobs) {
            ChangeRequest request{"firmware_update", job.record, {}};
            if (firmware.file) {
                request.asked = {{"firmware", firmware.file->name}};
            }
            m_journal(request);
        }
    }
    emit updateRunningChanged(true);
    m_running = true;
    ++m_generation;
    m_finished = 0;
    m_failed = 0;
    m_jobs = std::move(jobs);

    if (firmware.error == FirmwareError::kCannotOpen) {
        qCWarning(lcUpdate) << "firmware file:" << QString::fromStdString(firmware.message);
        FailEveryCamera(kReasonFileCannotBeOpened);
        return true;
    }
    if (const auto message = m_listener.Open()) {
        m_prompts.ShowUpdateMessage(*message);
        FailEveryCamera(kReasonProgressPortUnavailable);
        return true;
    }
    for (std::size_t slot = 0; slot < m_jobs.size(); ++slot) {
        Job& job = m_jobs[slot];
        job.uploader = std::make_unique<CKOUpdater>(static_cast<std::int32_t>(slot), job.row,
                                                    firmware.file, m_listener, m_settings.timeouts);
        job.uploader->SetTarget(job.host, job.port);
        const std::uint64_t generation = m_generation;
        connect(
            job.uploader.get(), &CKOUpdater::progressReported, this,
            [this, generation](const UpdateProgress& progress, const QString& reason) {
                if (generation == m_generation) {
                    OnUpdateProgress(progress, reason);
                }
            },
            Qt::QueuedConnection);
    }
    for (Job& job : m_jobs) {
        job.uploader->Run();
    }
    return true;
}

void UpdateOrchestration::FailEveryCamera(std::string_view reason) {
    const QString text = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
    for (std::size_t slot = 0; slot < m_jobs.size(); ++slot) {
        OnUpdateProgress(
            UpdateProgress{UPDATE_FAIL, static_cast<std::int32_t>(slot), m_jobs[slot].row, 0},
            text);
    }
    CheckUpdateDone();
}

void UpdateOrchestration::OnUpdateProgress(const UpdateProgress& progress, const QString& reason) {
    if (!m_running || progress.slot < 0 ||
        static_cast<std::size_t>(progress.slot) >= m_jobs.size()) {
        return;
    }
    Job& job = m_jobs[static_cast<std::size_t>(progress.slot)];
    if (job.ended) {
        return;
    }
    const bool ends = progress.state == UPDATE_FINISH || progress.state == UPDATE_FAIL;
    const auto text = UpdateColumnText(progress.state, progress.value);
    if (text) {
        // Only a Fail has a reason; other reports clear an earlier one.
        const QString why = progress.state == UPDATE_FAIL ? reason : QString();
        // The camera may have moved, left the table or come back in a new search.
        const std::size_t row = m_model.cameras().FindByMac(job.mac);
        if (row != CameraList::npos) {
            m_model.setUpdateText(row, *text, why);
        }
        emit cameraReported(
            CameraUpdateReport{job.mac, job.host, progress, QString::fromStdString(*text), why});
    }
    if (const auto op = RequestAfterReport(progress)) {
        SendRequest(job, *op);
    }
    if (ends) {
        (progress.state == UPDATE_FINISH ? m_finished : m_failed) += 1;
        job.ended = true;
        job.uploader.reset();
        CheckUpdateDone();
    }
}

void UpdateOrchestration::CheckUpdateDone() {
    if (!m_running || m_finished + m_failed < slotCount()) {
        return;
    }
    m_running = false;
    m_jobs.clear();
    m_listener.Close();
    emit updateRunningChanged(false);
    emit updateEnded(m_finished, m_failed);
}

bool UpdateOrchestration::RequestClose() {
    if (!m_running) {
        return true;
    }
    if (!m_prompts.ConfirmCancelUpdate()) {
        return false;
    }
    CancelUpdate();
    return true;
}

void UpdateOrchestration::CancelUpdate() {
    if (!m_running) {
        return;
    }
    for (Job& job : m_jobs) {
        if (job.uploader) {
            job.uploader->Cancel();
        }
    }
    ++m_generation;
    m_jobs.clear();
    m_running = false;
    m_listener.Close();
    emit updateRunningChanged(false);
}

int UpdateOrchestration::activeUploads() const {
    int active = 0;
    for (const Job& job : m_jobs) {
        active += job.uploader ? 1 : 0;
    }
    return active;
}

void UpdateOrchestration::SendRequest(const Job& job, PacketOp op) {
    // Only the reporting camera: its stored record as listed now, or as it was
    // when the update started if it has left the table meanwhile.
    const std::size_t row = m_model.cameras().FindByMac(job.mac);
    const SearchPacket& record =
        row != CameraList::npos ? m_model.cameras().row(row).record : job.record;
    if (const auto error = m_sender.SendPacket(RequestFor(record, op))) {
        ShowMessage(*error);
    }
}

void UpdateOrchestration::ShowMessage(std::string_view text) {
    m_prompts.ShowUpdateMessage(Latin1(text));
}

}  // namespace velmora
