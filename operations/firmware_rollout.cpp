#include "operations/firmware_rollout.h"

#include <algorithm>

#include "cameras/camera_columns.h"
#include "net/descriptor_limit.h"
#include "protocol/address_text.h"
#include "update/report_requests.h"
#include "update/update_log.h"
#include "update/upload_request.h"
#include "verify/command_verdicts.h"

namespace velmora {
namespace {

// Descriptors kept free for everything but the uploads (sockets, files, the journal).
constexpr std::uint64_t kSpareDescriptors = 32;

}  // namespace

std::chrono::milliseconds SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

FirmwareRollout::FirmwareRollout(const SendSocket& sender, RolloutSettings settings,
                                 QObject* parent)
    : Operation(parent), m_sender(sender), m_settings(settings), m_listener(settings.progressPort) {
    m_searchTimer.setInterval(m_settings.searchEvery);
    connect(&m_searchTimer, &QTimer::timeout, this, &FirmwareRollout::OnSearchTimer);
}

FirmwareRollout::~FirmwareRollout() {
    for (Job& job : m_jobs) {
        if (job.uploader) {
            job.uploader->Cancel();
        }
    }
    m_receiver.StopReceiver();
}

bool FirmwareRollout::uploading() const {
    return m_running && std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job& job) {
               return job.phase == Phase::kWaiting || job.phase == Phase::kUploading;
           });
}

std::optional<QString> FirmwareRollout::Start(std::vector<RolloutCamera> cameras,
                                              std::shared_ptr<const FirmwareFile> file) {
    if (m_running) {
        return QStringLiteral("a rollout is already running");
    }
    if (!file) {
        return QStringLiteral("no firmware file");
    }
    const std::size_t count = cameras.size();
    m_canaries = std::min(count, static_cast<std::size_t>(std::max(0, m_settings.canary)));
    const bool searches = m_settings.verify || m_canaries > 0;
    if (const auto error = m_listener.Open()) {
        return *error;
    }
    // Opened now, so that a port nobody can have fails before anything is sent;
    // while paused, another search holds it and hands its answers over.
    if (searches && !m_paused) {
        if (const TransportError error = StartReceiver()) {
            m_listener.Close();
            return QString::fromStdString(*error);
        }
    }

    ++m_generation;
    m_file = std::move(file);
    Reset(count);
    for (std::size_t i = 0; i < count; ++i) {
        PrepareJob(i, std::move(cameras[i]));
    }
    if (count == 0) {
        End();
        return std::nullopt;
    }
    Pump();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_jobs[i].phase == Phase::kWaiting) {
            emit cameraStatus(static_cast<int>(i), RolloutStatus{true, {}}, {});
            emit cameraStateChanged(static_cast<int>(i), CameraState::kWaiting);
        }
    }
    return std::nullopt;
}

void FirmwareRollout::Reset(std::size_t count) {
    m_jobs.clear();
    m_jobs.resize(count);
    ClearResult();
    SetOutcomes(std::vector<CameraOutcome>(count));
    m_returning.clear();
    m_next = 0;
    m_gate = m_canaries > 0 ? m_canaries : count;
    m_cap = m_settings.parallel > 0 ? m_settings.parallel
                                    : static_cast<int>(std::max<std::size_t>(1, count));
    // Within the descriptors this process may still open: one connection per
    // upload, and some to spare.
    const std::uint64_t free = FreeDescriptors();
    const std::uint64_t fit = free > kSpareDescriptors ? free - kSpareDescriptors : 1;
    m_cap = static_cast<int>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(m_cap)));
    m_again.clear();
    m_uploading = 0;
    m_done = 0;
    m_round = 0;
    m_running = true;
}

void FirmwareRollout::PrepareJob(std::size_t index, RolloutCamera camera) {
    Job& job = m_jobs[index];
    job.camera = std::move(camera);
    const SearchPacket& record = job.camera.record;
    const std::string host = FormatDottedAddress(record.ipAddress());
    job.host = QString::fromStdString(host);
    job.port = static_cast<int>(record.httpPort());
    // Canaries are proved whatever the setting: proof is what lets the rest go.
    job.verify = m_settings.verify || index < m_canaries;
    job.requestSize = PlanUpload(FormatUploadHead(host, m_file->bytes.size(), m_file->name).size(),
                                 m_file->bytes.size())
                          .totalLength();
    CameraOutcome& result = mutableOutcomes()[index];
    result.mac = record.macAddress();
    result.ip = record.ipAddress();
    result.label = job.camera.label;
    result.outcome = {OutcomeStatus::kSkipped, {}};
    result.firmware = FirmwareFacts{record.firmwareVersion(), {}, 0, 0};
}

void FirmwareRollout::Pump() {
    while (m_running && m_uploading < m_cap && !m_again.empty()) {
        const std::size_t index = m_again.front();
        m_again.pop_front();
        StartUpload(index);
    }
    while (m_running && m_uploading < m_cap && m_next < m_gate) {
        StartUpload(m_next++);
    }
}

void FirmwareRollout::StartUpload(std::size_t index) {
    Job& job = m_jobs[index];
    job.phase = Phase::kUploading;
    job.started.start();
    ++m_uploading;
    emit cameraStateChanged(static_cast<int>(index), CameraState::kSending);
    if (m_journal && !job.journaled) {
        job.journaled = true;
        JournalEntry entry = JournalEntryOf(ChangeRequest{std::string(kJournalCommand),
                                                          job.camera.record,
                                                          {{"firmware", m_file->name}},
                                                          job.camera.label});
        entry.before["version"] = job.camera.record.firmwareVersion();
        m_journal(entry);
    }
    const auto slot = static_cast<std::int32_t>(index);
    job.uploader =
        std::make_unique<CKOUpdater>(slot, slot, m_file, m_listener, m_settings.timeouts);
    job.uploader->SetTarget(job.host, job.port);
    const std::uint64_t generation = m_generation;
    connect(
        job.uploader.get(), &CKOUpdater::progressReported, this,
        [this, generation, index](const UpdateProgress& progress, const QString& reason) {
            if (generation == m_generation) {
                OnProgress(index, progress, reason);
            }
        },
        Qt::QueuedConnection);
    job.uploader->Run();
}

void FirmwareRollout::OnProgress(std::size_t index, const UpdateProgress& progress,
                                 const QString& reason) {
    Job& job = m_jobs[index];
    if (job.phase != Phase::kUploading) {
        return;
    }
    if (progress.state == UPDATE_FAIL && job.uploader->lackedResources() && m_uploading > 1) {
        // A shortage here is not the camera's fault: it waits until another
        // upload ends, and no more uploads run at once than do now.
        job.uploader.reset();
        --m_uploading;
        job.phase = Phase::kWaiting;
        m_again.push_back(index);
        m_cap = std::max(1, m_uploading);
        emit cameraStatus(static_cast<int>(index), RolloutStatus{true, {}}, {});
        emit cameraStateChanged(static_cast<int>(index), CameraState::kWaiting);
        return;
    }
    // Unknown states are not shown; only a Fail has a reason, others clear it.
    if (const RolloutStatus status{false, progress}; RolloutStatusText(status)) {
        emit cameraStatus(static_cast<int>(index), status,
                          progress.state == UPDATE_FAIL ? reason : QString());
    }
    if (const auto op = RequestAfterReport(progress)) {
        SendTo(job, *op);
        if (*op == PKT_REBOOT) {
            job.rebootAt = m_settings.clock();
        }
    }
    if (progress.state != UPDATE_FINISH && progress.state != UPDATE_FAIL) {
        return;
    }
    mutableOutcomes()[index].firmware->bytes = BytesOf(job);
    // Destroyed here, not in its own signal: reports arrive queued.
    job.uploader.reset();
    --m_uploading;
    if (progress.state == UPDATE_FAIL) {
        // The uploader's own reason tells the operator what to look at.
        Finish(index, {OutcomeStatus::kFailed,
                       reason.isEmpty() ? std::string("upload failed") : reason.toStdString()});
    } else if (job.verify) {
        BeginReturn(index);
    } else {
        Finish(index, {OutcomeStatus::kFinished, "reboot requested; not checked afterwards"});
    }
    Pump();
    if (m_running && !uploading()) {
        emit uploadsEnded();
    }
}

void FirmwareRollout::SendTo(const Job& job, PacketOp op) {
    if (const TransportError error =
            m_sender.SendPacketOn(RequestFor(job.camera.record, op), job.camera.card)) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

}  // namespace velmora
