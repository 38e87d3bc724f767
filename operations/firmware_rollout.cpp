#include "operations/firmware_rollout.h"

#include <algorithm>

#include <QPointer>

#include "cameras/camera_columns.h"
#include "net/descriptor_limit.h"
#include "protocol/address_text.h"
#include "update/report_requests.h"
#include "update/update_log.h"
#include "update/upload_request.h"
#include "verify/command_verdicts.h"

namespace velmora {
namespace {

constexpr std::string_view kJournalCommand = "firmware_update";
// Descriptors kept free for everything but the uploads (sockets, files, the journal).
constexpr std::uint64_t kSpareDescriptors = 32;

std::uint32_t MillisecondTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::chrono::milliseconds SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

FirmwareRollout::FirmwareRollout(const SendSocket& sender, RolloutSettings settings,
                                 QObject* parent)
    : QObject(parent), m_sender(sender), m_settings(settings), m_listener(settings.progressPort) {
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
    m_jobs.clear();
    m_jobs.resize(count);
    m_results.assign(count, CameraOutcome{});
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
    for (std::size_t i = 0; i < count; ++i) {
        Job& job = m_jobs[i];
        job.camera = std::move(cameras[i]);
        const SearchPacket& record = job.camera.record;
        const std::string host = FormatDottedAddress(record.ipAddress());
        job.host = QString::fromStdString(host);
        job.port = static_cast<int>(record.httpPort());
        // Canaries are proved whatever the setting: proof is what lets the rest go.
        job.verify = m_settings.verify || i < m_canaries;
        job.requestSize =
            PlanUpload(FormatUploadHead(host, m_file->bytes.size(), m_file->name).size(),
                       m_file->bytes.size())
                .totalLength();
        CameraOutcome& result = m_results[i];
        result.mac = record.macAddress();
        result.ip = record.ipAddress();
        result.label = job.camera.label;
        result.outcome = {OutcomeStatus::kSkipped, {}};
        result.firmware = FirmwareFacts{record.firmwareVersion(), {}, 0, 0};
    }
    if (count == 0) {
        End();
        return std::nullopt;
    }
    Pump();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_jobs[i].phase == Phase::kWaiting) {
            emit cameraStatus(static_cast<int>(i), RolloutStatus{true, {}}, {});
        }
    }
    return std::nullopt;
}

TransportError FirmwareRollout::StartReceiver() {
    if (m_receiver.running()) {
        return std::nullopt;
    }
    // Answers cross to this thread as values; a batch for a gone rollout is dropped.
    return m_receiver.StartReceiver(
        [self = QPointer<FirmwareRollout>(this)](ReceivedAnswers&& batch) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, batch = std::move(batch)] {
                    if (self) {
                        self->OnAnswers(batch.packets);
                    }
                },
                Qt::QueuedConnection);
        },
        m_settings.answerPort);
}

void FirmwareRollout::PauseSearch() {
    m_paused = true;
    m_receiver.StopReceiver();
}

void FirmwareRollout::ResumeSearch() {
    m_paused = false;
    if (m_running && (m_settings.verify || m_canaries > 0)) {
        StartReceiver();
    }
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

std::uint64_t FirmwareRollout::BytesOf(const Job& job) const {
    // What the camera acknowledged, not what was handed to the kernel.
    return job.uploader ? job.uploader->acknowledgedBytes() : 0;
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
    m_results[index].firmware->bytes = BytesOf(job);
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

void FirmwareRollout::BeginReturn(std::size_t index) {
    Job& job = m_jobs[index];
    job.phase = Phase::kReturning;
    job.sightings.clear();
    m_returning[MacKey(job.camera.record.macAddress())] = index;
    job.deadline = std::make_unique<QTimer>();
    job.deadline->setSingleShot(true);
    job.deadline->setInterval(m_settings.backWithin);
    connect(job.deadline.get(), &QTimer::timeout, this, [this, index] { Judge(index, true); });
    job.deadline->start();
    emit cameraSearching(static_cast<int>(index));
    if (!m_searchTimer.isActive()) {
        m_searchTimer.start();
    }
}

void FirmwareRollout::OnSearchTimer() {
    if (m_returning.empty()) {
        m_searchTimer.stop();
        return;
    }
    if (!m_paused) {
        // Taken back from a search that held the port meanwhile.
        StartReceiver();
    }
    ++m_round;
    if (const TransportError error =
            m_sender.SendPacket(SearchPacket::MakeSearchRequest(MillisecondTicks()))) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

void FirmwareRollout::OnAnswers(const std::vector<SearchPacket>& answers) {
    for (const SearchPacket& answer : answers) {
        if (!m_running || !answer.isValidAnswer()) {
            continue;
        }
        const auto found = m_returning.find(MacKey(answer.macAddress()));
        if (found == m_returning.end()) {
            continue;
        }
        const std::size_t index = found->second;
        Job& job = m_jobs[index];
        job.sightings.push_back(Sighting{answer, m_settings.clock() - job.rebootAt, m_round});
        emit cameraAnswered(static_cast<int>(index));
        Judge(index, false);
    }
}

void FirmwareRollout::Judge(std::size_t index, bool waitOver) {
    Job& job = m_jobs[index];
    if (job.phase != Phase::kReturning) {
        return;
    }
    const std::chrono::milliseconds waited =
        waitOver ? m_settings.backWithin : m_settings.clock() - job.rebootAt;
    RestartJudgement judgement =
        JudgeUpdate(m_results[index].firmware->oldVersion, job.sightings, waited);
    if (!judgement.settled && !waitOver) {
        return;
    }
    if (!job.sightings.empty()) {
        m_results[index].firmware->newVersion = job.sightings.back().answer.firmwareVersion();
        m_results[index].seen = job.sightings.back().answer;
    }
    Finish(index, std::move(judgement.outcome));
}

void FirmwareRollout::Finish(std::size_t index, Outcome outcome) {
    Job& job = m_jobs[index];
    if (job.phase == Phase::kDone) {
        return;
    }
    if (job.phase == Phase::kReturning) {
        m_returning.erase(MacKey(job.camera.record.macAddress()));
        if (m_returning.empty()) {
            m_searchTimer.stop();
        }
    }
    job.deadline.reset();
    job.sightings.clear();
    job.sightings.shrink_to_fit();
    job.phase = Phase::kDone;
    CameraOutcome& result = m_results[index];
    result.outcome = std::move(outcome);
    result.firmware->seconds =
        job.started.isValid() ? static_cast<double>(job.started.elapsed()) / 1000.0 : 0;
    ++m_done;
    // A result line for every camera with a request line, and only for those.
    if (m_journal && job.started.isValid()) {
        m_journal(OutcomeJournalLine(kJournalCommand, result));
    }
    emit cameraDone(static_cast<int>(index));
    if (index < m_canaries) {
        AfterCanaries();
    }
    if (m_running && m_done == static_cast<int>(m_jobs.size())) {
        End();
    }
}

void FirmwareRollout::AfterCanaries() {
    for (std::size_t i = 0; i < m_canaries; ++i) {
        if (m_jobs[i].phase != Phase::kDone) {
            return;
        }
    }
    if (m_gate != m_canaries) {
        return;  // already decided
    }
    const auto canaryEnd = m_results.begin() + static_cast<std::ptrdiff_t>(m_canaries);
    const auto notVerified = std::find_if(
        m_results.begin(), canaryEnd, [](const CameraOutcome& r) { return !r.outcome.verified(); });
    if (notVerified == canaryEnd) {
        m_gate = m_jobs.size();
        Pump();
        return;
    }
    // A canary that did not take the file stops the rollout: nothing goes to the rest.
    m_gate = m_jobs.size() + 1;
    const std::string reason = "canary " + FormatMacColumn(notVerified->mac) + " " +
                               std::string(OutcomeStatusText(notVerified->outcome.status));
    for (std::size_t i = m_canaries; i < m_jobs.size(); ++i) {
        Finish(i, {OutcomeStatus::kSkipped, reason});
    }
}

void FirmwareRollout::SendTo(const Job& job, PacketOp op) {
    if (const TransportError error =
            m_sender.SendPacketOn(RequestFor(job.camera.record, op), job.camera.card)) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

void FirmwareRollout::Cancel() {
    if (!m_running) {
        return;
    }
    // Nothing starts any more, and no canary decides anything.
    m_next = m_jobs.size();
    m_gate = m_jobs.size() + 1;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        Job& job = m_jobs[i];
        std::optional<Outcome> outcome;
        switch (job.phase) {
            case Phase::kWaiting:
                outcome = Outcome{OutcomeStatus::kSkipped, "stopped before its upload started"};
                break;
            case Phase::kUploading: {
                const std::uint64_t acked = BytesOf(job);
                const std::uint64_t total = job.uploader ? job.uploader->requestBytes() : 0;
                m_results[i].firmware->bytes = acked;
                // A camera with every byte may be writing its flash: it is left
                // alone, and the operator told how to finish.
                outcome = total > 0 && acked >= total
                              ? Outcome{OutcomeStatus::kCancelled,
                                        "had the whole file; not rebooted: reboot it to finish"}
                              : Outcome{OutcomeStatus::kCancelled,
                                        "stopped with " + std::to_string(acked) + " of " +
                                            std::to_string(total) +
                                            " bytes acknowledged; it keeps its old firmware"};
                break;
            }
            case Phase::kReturning:
                outcome = Outcome{OutcomeStatus::kCancelled,
                                  "rebooted; stopped before it answered again"};
                break;
            case Phase::kDone:
                break;
        }
        if (job.uploader) {
            job.uploader->Cancel();
            job.uploader.reset();
        }
        if (outcome) {
            Finish(i, std::move(*outcome));
        }
    }
    m_uploading = 0;
    End();
}

void FirmwareRollout::End() {
    if (!m_running) {
        return;
    }
    m_running = false;
    ++m_generation;
    m_searchTimer.stop();
    m_returning.clear();
    m_receiver.StopReceiver();
    m_listener.Close();
    m_file.reset();
    emit rolloutEnded();
}

RolloutTotals FirmwareRollout::totals() const {
    RolloutTotals totals;
    totals.cameras = static_cast<int>(m_jobs.size());
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        const Job& job = m_jobs[i];
        const CameraOutcome& result = m_results[i];
        const OutcomeStatus status = result.outcome.status;
        const bool skipped = job.phase == Phase::kDone && status == OutcomeStatus::kSkipped;
        if (!skipped) {
            totals.bytesTotal += job.requestSize;
        }
        switch (job.phase) {
            case Phase::kWaiting:
                ++totals.waiting;
                break;
            case Phase::kUploading:
                ++totals.uploading;
                totals.bytesSent += BytesOf(job);
                break;
            case Phase::kReturning:
                ++totals.returning;
                totals.bytesSent += result.firmware->bytes;
                break;
            case Phase::kDone:
                ++totals.done;
                totals.bytesSent += result.firmware->bytes;
                totals.failed += status == OutcomeStatus::kVerified ||
                                         status == OutcomeStatus::kFinished || skipped
                                     ? 0
                                     : 1;
                break;
        }
    }
    return totals;
}

}  // namespace velmora
