#include "operations/firmware_rollout.h"

#include <algorithm>

#include <QPointer>

#include "browser/camera_columns.h"
#include "protocol/address_text.h"
#include "update/report_requests.h"
#include "update/update_log.h"
#include "update/upload_request.h"

namespace velmora {
namespace {

// Answers that show the old run time, in this many search rounds, before a
// camera counts as not restarted: one may still answer while it shuts down.
constexpr int kNoRestartRounds = 3;

std::uint32_t MillisecondTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Rollout::Rollout(const SendSocket& sender, RolloutSettings settings, QObject* parent)
    : QObject(parent), m_sender(sender), m_settings(settings), m_listener(settings.progressPort) {
    m_searchTimer.setInterval(m_settings.searchEvery);
    connect(&m_searchTimer, &QTimer::timeout, this, &Rollout::OnSearchTimer);
}

Rollout::~Rollout() {
    for (Job& job : m_jobs) {
        if (job.uploader) {
            job.uploader->Cancel();
        }
    }
    m_receiver.StopReceiver();
}

std::optional<QString> Rollout::Start(std::vector<RolloutCamera> cameras,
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
    if (searches) {
        // Answers cross to this thread as values; a batch for a gone rollout is dropped.
        if (const TransportError error = m_receiver.StartReceiver(
                [self = QPointer<Rollout>(this)](std::vector<SearchPacket>&& batch) {
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, batch = std::move(batch)] {
                            if (self) {
                                self->OnAnswers(batch);
                            }
                        },
                        Qt::QueuedConnection);
                },
                m_settings.answerPort)) {
            m_listener.Close();
            return QString::fromStdString(*error);
        }
    }

    ++m_generation;
    m_file = std::move(file);
    m_jobs.clear();
    m_jobs.resize(count);
    m_results.assign(count, RolloutResult{});
    m_returning.clear();
    m_next = 0;
    m_gate = m_canaries > 0 ? m_canaries : count;
    m_cap = m_settings.parallel > 0 ? m_settings.parallel
                                    : static_cast<int>(std::max<std::size_t>(1, count));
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
        RolloutResult& result = m_results[i];
        result.mac = FormatMacColumn(record.macAddress());
        result.ip = host;
        result.label = job.camera.label;
        result.oldVersion = record.firmwareVersion();
        result.status = RolloutStatus::kSkipped;
    }
    if (count == 0) {
        End();
        return std::nullopt;
    }
    Pump();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_jobs[i].phase == Phase::kWaiting) {
            SetStatus(i, QStringLiteral("Wait"));
        }
    }
    return std::nullopt;
}

void Rollout::Pump() {
    while (m_running && m_uploading < m_cap && m_next < m_gate) {
        StartUpload(m_next++);
    }
}

void Rollout::StartUpload(std::size_t index) {
    Job& job = m_jobs[index];
    job.phase = Phase::kUploading;
    job.started.start();
    ++m_uploading;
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

void Rollout::OnProgress(std::size_t index, const UpdateProgress& progress, const QString& reason) {
    Job& job = m_jobs[index];
    if (job.phase != Phase::kUploading) {
        return;
    }
    if (const auto text = UpdateColumnText(progress.state, progress.value)) {
        SetStatus(index, QString::fromStdString(*text));
    }
    if (progress.state == UPDATE_SENDING) {
        job.lastPercent = std::clamp(progress.value, 0, 100);
    }
    if (const auto op = RequestAfterReport(progress)) {
        SendTo(job, *op);
        if (*op == PKT_REBOOT) {
            job.sinceReboot.start();
        }
    }
    if (progress.state != UPDATE_FINISH && progress.state != UPDATE_FAIL) {
        return;
    }
    // Destroyed here, not in its own signal: reports arrive queued.
    job.uploader.reset();
    --m_uploading;
    if (progress.state == UPDATE_FAIL) {
        m_results[index].bytes =
            job.requestSize * static_cast<std::uint64_t>(job.lastPercent) / 100;
        // The uploader's own reason tells the operator what to look at.
        Finish(index, RolloutStatus::kFailed,
               reason.isEmpty() ? std::string("upload failed") : reason.toStdString());
    } else {
        m_results[index].bytes = job.requestSize;
        if (job.verify) {
            BeginReturn(index);
        } else {
            Finish(index, RolloutStatus::kFinished, "reboot requested; not checked afterwards");
        }
    }
    Pump();
}

void Rollout::BeginReturn(std::size_t index) {
    Job& job = m_jobs[index];
    job.phase = Phase::kReturning;
    job.noRestartRounds = 0;
    job.lastRound = 0;
    m_returning[MacKey(job.camera.record.macAddress())] = index;
    job.deadline = std::make_unique<QTimer>();
    job.deadline->setSingleShot(true);
    job.deadline->setInterval(m_settings.backWithin);
    connect(job.deadline.get(), &QTimer::timeout, this, [this, index] {
        Finish(index, RolloutStatus::kNotBack,
               "no answer within " + std::to_string(m_settings.backWithin.count()) +
                   " ms of the reboot");
    });
    job.deadline->start();
    SetStatus(index, QStringLiteral("Searching"));
    if (!m_searchTimer.isActive()) {
        m_searchTimer.start();
    }
}

void Rollout::OnSearchTimer() {
    if (m_returning.empty()) {
        m_searchTimer.stop();
        return;
    }
    ++m_round;
    if (const TransportError error =
            m_sender.SendPacket(SearchPacket::MakeSearchRequest(MillisecondTicks()))) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

void Rollout::OnAnswers(const std::vector<SearchPacket>& answers) {
    for (const SearchPacket& answer : answers) {
        if (!m_running || answer.op() != PKT_ANSWER || !answer.hasMagic()) {
            continue;
        }
        const auto found = m_returning.find(MacKey(answer.macAddress()));
        if (found == m_returning.end()) {
            continue;
        }
        const std::size_t index = found->second;
        Job& job = m_jobs[index];
        emit cameraAnswered(static_cast<int>(index));
        const ReturnAnswer returned{answer.runTime(), answer.firmwareVersion()};
        const std::chrono::milliseconds since(job.sinceReboot.elapsed());
        if (ShowsNoRestart(returned, since)) {
            if (job.lastRound != m_round) {
                job.lastRound = m_round;
                ++job.noRestartRounds;
            }
            if (job.noRestartRounds < kNoRestartRounds) {
                continue;
            }
        }
        ReturnVerdict verdict = JudgeReturn(m_results[index].oldVersion, returned, since);
        m_results[index].newVersion = returned.version;
        Finish(index, verdict.status, std::move(verdict.detail));
    }
}

void Rollout::Finish(std::size_t index, RolloutStatus status, std::string detail) {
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
    job.phase = Phase::kDone;
    RolloutResult& result = m_results[index];
    result.status = status;
    result.detail = std::move(detail);
    result.seconds =
        job.started.isValid() ? static_cast<double>(job.started.elapsed()) / 1000.0 : 0;
    ++m_done;
    SetStatus(index, Latin1(RolloutStatusText(status)));
    emit cameraDone(static_cast<int>(index));
    if (index < m_canaries) {
        AfterCanaries();
    }
    if (m_running && m_done == static_cast<int>(m_jobs.size())) {
        End();
    }
}

void Rollout::AfterCanaries() {
    for (std::size_t i = 0; i < m_canaries; ++i) {
        if (m_jobs[i].phase != Phase::kDone) {
            return;
        }
    }
    if (m_gate != m_canaries) {
        return;  // already decided
    }
    const auto notVerified =
        std::find_if(m_results.begin(), m_results.begin() + static_cast<std::ptrdiff_t>(m_canaries),
                     [](const RolloutResult& r) { return r.status != RolloutStatus::kVerified; });
    if (notVerified == m_results.begin() + static_cast<std::ptrdiff_t>(m_canaries)) {
        m_gate = m_jobs.size();
        Pump();
        return;
    }
    // A canary that did not take the file stops the rollout: nothing goes to the rest.
    m_gate = m_jobs.size() + 1;
    const std::string reason =
        "canary " + notVerified->mac + " " + std::string(RolloutStatusText(notVerified->status));
    for (std::size_t i = m_canaries; i < m_jobs.size(); ++i) {
        Finish(i, RolloutStatus::kSkipped, reason);
    }
}

void Rollout::SendTo(const Job& job, PacketOp op) {
    if (const TransportError error = m_sender.SendPacket(RequestFor(job.camera.record, op))) {
        emit messageRaised(QString::fromStdString(*error));
    }
}

void Rollout::Cancel() {
    if (!m_running) {
        return;
    }
    // Nothing starts any more, and no canary decides anything.
    m_next = m_jobs.size();
    m_gate = m_jobs.size() + 1;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        Job& job = m_jobs[i];
        if (job.uploader) {
            job.uploader->Cancel();
            job.uploader.reset();
        }
        if (job.phase == Phase::kWaiting) {
            Finish(i, RolloutStatus::kSkipped, "cancelled");
        } else if (job.phase != Phase::kDone) {
            Finish(i, RolloutStatus::kFailed, "cancelled");
        }
    }
    m_uploading = 0;
    End();
}

void Rollout::End() {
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

void Rollout::SetStatus(std::size_t index, const QString& text) {
    emit cameraStatus(static_cast<int>(index), text);
}

RolloutTotals Rollout::totals() const {
    RolloutTotals totals;
    totals.cameras = static_cast<int>(m_jobs.size());
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        const Job& job = m_jobs[i];
        const RolloutResult& result = m_results[i];
        const bool skipped = job.phase == Phase::kDone && result.status == RolloutStatus::kSkipped;
        if (!skipped) {
            totals.bytesTotal += job.requestSize;
        }
        switch (job.phase) {
            case Phase::kWaiting:
                ++totals.waiting;
                break;
            case Phase::kUploading:
                ++totals.uploading;
                totals.bytesSent +=
                    job.requestSize * static_cast<std::uint64_t>(job.lastPercent) / 100;
                break;
            case Phase::kReturning:
                ++totals.returning;
                totals.bytesSent += result.bytes;
                break;
            case Phase::kDone:
                ++totals.done;
                totals.bytesSent += result.bytes;
                totals.failed += result.status == RolloutStatus::kVerified ||
                                         result.status == RolloutStatus::kFinished || skipped
                                     ? 0
                                     : 1;
                break;
        }
    }
    return totals;
}

}  // namespace velmora
