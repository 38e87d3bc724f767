// The rollout scheduler against simulated cameras: the cap on parallel
// uploads, canaries, and the proof after the reboot, read from what each
// camera logged.
#include <signal.h>

#include <functional>
#include <map>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include "e2e_fixture.h"
#include "mac/mac_text.h"
#include "operations/firmware_rollout.h"
#include "protocol/address_text.h"

namespace velmora::e2e {
namespace {

// The record each camera answers with, as a search would have listed it.
RolloutCamera CameraOf(const QJsonObject& camera) {
    SearchPacket record = SearchPacket::MakeSearchRequest(0);
    record.setOp(PKT_ANSWER);
    record.setMacAddress(ParseMacText(Text(camera, "mac").toStdString()));
    record.setAddress(Ipv4Field::kIpAddress, ParseDottedAddress(Text(camera, "ip").toStdString()));
    record.setHttpPort(
        static_cast<std::uint32_t>(camera.value(QStringLiteral("http_port")).toInt()));
    record.setFirmwareVersion(Text(camera, "version").toStdString());
    record.setRunTime(static_cast<std::uint32_t>(camera.value(QStringLiteral("run_time")).toInt()));
    return RolloutCamera{record, {}};
}

struct RolloutRun {
    std::vector<QJsonObject> cameras;
    std::vector<CameraOutcome> results;
    std::vector<QJsonObject> log;
    std::vector<std::vector<QString>> statuses;    // per camera, in order
    std::vector<std::vector<CameraState>> states;  // per camera, in order
    int peakUploading = 0;
    long peakFileUsers = 0;
    bool ended = false;

    std::vector<QJsonObject> events(const char* event, const QString& mac = {}) const {
        return EventsOf(log, event, mac);
    }
    int maxOpenUploads() const { return MaxOpenUploads(log); }
};

class RolloutAgainstCameras : public E2eTest {
  protected:
    std::shared_ptr<const FirmwareFile> Firmware(std::size_t size) {
        auto file = std::make_shared<FirmwareFile>();
        file->name = "fw.bin";
        file->bytes.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            file->bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        }
        m_sha256 = QString::fromLatin1(
            QCryptographicHash::hash(
                QByteArrayView(file->bytes.data(), static_cast<qsizetype>(file->bytes.size())),
                QCryptographicHash::Sha256)
                .toHex());
        return file;
    }

    RolloutRun Run(int count, const QStringList& faults, RolloutSettings settings,
                   std::shared_ptr<const FirmwareFile> file) {
        RolloutRun run;
        const QStringList cameraOptions = {QStringLiteral("--count"), QString::number(count)};
        run.cameras = GeneratedCameras(cameraOptions);
        const QString logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        QFile::remove(logPath);
        Camsim camsim(cameraOptions + faults +
                      QStringList{QStringLiteral("--write-step-ms"), QStringLiteral("2"),
                                  QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300"),
                                  QStringLiteral("--log"), logPath});
        if (!camsim.ready()) {
            ADD_FAILURE() << camsim.startError().toStdString();
            return run;
        }
        SendSocket sender(LocalAddressSource::Fixed({{127, 0, 0, 1}}));
        if (const auto error = sender.OpenSendSocket()) {
            ADD_FAILURE() << *error;
            return run;
        }
        settings.searchEvery = std::chrono::milliseconds(250);
        FirmwareRollout rollout(sender, settings);
        std::vector<RolloutCamera> targets;
        for (const QJsonObject& camera : run.cameras) {
            targets.push_back(CameraOf(camera));
        }
        run.statuses.resize(targets.size());
        run.states.resize(targets.size());
        QObject::connect(&rollout, &Operation::cameraStateChanged, &rollout,
                         [&run](int index, CameraState state) {
                             run.states[static_cast<std::size_t>(index)].push_back(state);
                         });
        QEventLoop loop;
        QObject::connect(&rollout, &FirmwareRollout::cameraStatus, &loop,
                         [&](int index, const RolloutStatus& status) {
                             run.statuses[static_cast<std::size_t>(index)].push_back(
                                 QString::fromStdString(RolloutStatusText(status).value_or("")));
                             run.peakUploading =
                                 std::max(run.peakUploading, rollout.totals().uploading);
                             run.peakFileUsers = std::max(run.peakFileUsers, file.use_count());
                         });
        QObject::connect(&rollout, &FirmwareRollout::finished, &loop, [&] {
            run.ended = true;
            loop.quit();
        });
        // A guard against a hang only: the run ends on its own signal.
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        if (const auto error = rollout.Start(std::move(targets), file)) {
            ADD_FAILURE() << error->toStdString();
            return run;
        }
        if (rollout.running()) {
            loop.exec();
        }
        run.results = rollout.outcomes();
        camsim.Stop(SIGTERM);
        run.log = ReadJsonLines(logPath);
        return run;
    }

    QTemporaryDir m_dir;
    QString m_sha256;
};

TEST_F(RolloutAgainstCameras, TheCapOnParallelUploadsIsNeverExceeded) {
    for (const int cap : {1, 3, 0}) {
        RolloutSettings settings;
        settings.parallel = cap;
        const RolloutRun run = Run(10, {}, settings, Firmware(512 * 1024));
        ASSERT_TRUE(run.ended) << "cap " << cap;
        const int expected = cap == 0 ? 10 : cap;
        // The scheduler starts as many as it may at once, and never more.
        EXPECT_EQ(run.peakUploading, expected) << "cap " << cap;
        EXPECT_LE(run.maxOpenUploads(), expected) << "cap " << cap;
        for (std::size_t i = 0; i < run.results.size(); ++i) {
            EXPECT_EQ(run.results[i].outcome.status, OutcomeStatus::kVerified)
                << "cap " << cap << " camera " << i << ": " << run.results[i].outcome.detail;
            // Only the cameras beyond the cap wait, and they show it first.
            EXPECT_EQ(run.statuses[i].front() == QStringLiteral("Wait"),
                      i >= static_cast<std::size_t>(expected))
                << "cap " << cap << " camera " << i;
            EXPECT_EQ(run.statuses[i].back(), QStringLiteral("Finish"));
            using C = CameraState;
            EXPECT_EQ(run.states[i],
                      i >= static_cast<std::size_t>(expected)
                          ? (std::vector<C>{C::kWaiting, C::kSending, C::kProving, C::kDone})
                          : (std::vector<C>{C::kSending, C::kProving, C::kDone}))
                << "cap " << cap << " camera " << i;
        }
        EXPECT_EQ(run.events("upload").size(), 10u) << "cap " << cap;
    }
}

TEST_F(RolloutAgainstCameras, CamerasAreJudgedByWhatTheyAnswerAfterTheirReboot) {
    struct Case {
        const char* name;
        QStringList faults;
        int canary;
        std::vector<OutcomeStatus> statuses;
    };
    using S = OutcomeStatus;
    const Case cases[] = {
        {"same version",
         {QStringLiteral("--same-version"), QStringLiteral("1")},
         0,
         {S::kVerified, S::kNotVerified, S::kVerified}},
        {"never back",
         {QStringLiteral("--never-back"), QStringLiteral("2")},
         0,
         {S::kVerified, S::kVerified, S::kNotBack}},
        {"canary same version",
         {QStringLiteral("--same-version"), QStringLiteral("0")},
         1,
         {S::kNotVerified, S::kSkipped, S::kSkipped}},
        {"canary never back",
         {QStringLiteral("--never-back"), QStringLiteral("1")},
         2,
         {S::kVerified, S::kNotBack, S::kSkipped}},
        {"good canaries", {}, 2, {S::kVerified, S::kVerified, S::kVerified}},
    };
    for (const Case& c : cases) {
        RolloutSettings settings;
        settings.canary = c.canary;
        settings.backWithin = std::chrono::milliseconds(2500);
        const RolloutRun run = Run(3, c.faults, settings, Firmware(64 * 1024));
        ASSERT_TRUE(run.ended) << c.name;
        ASSERT_EQ(run.results.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            const CameraOutcome& result = run.results[i];
            const QString mac = Text(run.cameras[i], "mac");
            const std::string old = Text(run.cameras[i], "version").toStdString();
            EXPECT_EQ(result.outcome.status, c.statuses[i]) << c.name << " camera " << i;
            EXPECT_EQ(result.firmware->oldVersion, old);
            switch (result.outcome.status) {
                case S::kVerified:
                    EXPECT_EQ(result.outcome.detail, old + " -> " + result.firmware->newVersion)
                        << c.name;
                    EXPECT_NE(result.firmware->newVersion, old) << c.name;
                    break;
                case S::kNotVerified:
                    EXPECT_EQ(result.outcome.detail, "restarted, version unchanged " + old)
                        << c.name;
                    break;
                case S::kNotBack:
                    EXPECT_TRUE(result.firmware->newVersion.empty()) << c.name;
                    break;
                case S::kSkipped:
                    // Nothing at all reached a skipped camera.
                    EXPECT_TRUE(run.events("accept", mac).empty()) << c.name;
                    EXPECT_TRUE(run.events("upload", mac).empty()) << c.name;
                    EXPECT_TRUE(run.events("reboot", mac).empty()) << c.name;
                    EXPECT_EQ(result.firmware->bytes, 0u) << c.name;
                    EXPECT_EQ(run.states[i],
                              (std::vector<CameraState>{CameraState::kWaiting, CameraState::kDone}))
                        << c.name;
                    break;
                default:
                    ADD_FAILURE() << c.name << ": " << OutcomeStatusText(result.outcome.status);
            }
            if (result.outcome.status != S::kSkipped) {
                EXPECT_EQ(run.events("upload", mac).size(), 1u) << c.name << " camera " << i;
                EXPECT_EQ(run.events("reboot", mac).size(), 1u) << c.name << " camera " << i;
            }
        }
        // The rest start only once every canary is proved.
        if (c.canary > 0 && c.statuses.back() == S::kVerified) {
            const auto canaryProved = run.events("firmware", Text(run.cameras[1], "mac"));
            const auto restAccepted = run.events("accept", Text(run.cameras[2], "mac"));
            ASSERT_EQ(canaryProved.size(), 1u);
            ASSERT_EQ(restAccepted.size(), 1u);
            EXPECT_GT(restAccepted[0].value(QStringLiteral("t_ms")).toInt(),
                      canaryProved[0].value(QStringLiteral("t_ms")).toInt());
        }
    }
}

TEST_F(RolloutAgainstCameras, ThirtyTwoCamerasShareOneReadingOfTheFile) {
    RolloutSettings settings;
    settings.parallel = 8;
    settings.verify = false;
    auto file = Firmware(256 * 1024);
    const RolloutRun run = Run(32, {}, settings, file);
    ASSERT_TRUE(run.ended);
    // This test's reference, the rollout's and one per running upload: waiting
    // cameras hold none, and no upload has a copy of its own.
    EXPECT_LE(run.peakFileUsers, 1 + 1 + 8 + 1);  // the run's own parameter too
    EXPECT_EQ(file.use_count(), 1);
    const auto uploads = run.events("upload");
    ASSERT_EQ(uploads.size(), 32u);
    for (const QJsonObject& upload : uploads) {
        EXPECT_TRUE(upload.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(Text(upload, "sha256"), m_sha256);
    }
    for (const CameraOutcome& result : run.results) {
        EXPECT_EQ(result.outcome.status, OutcomeStatus::kFinished);
        EXPECT_GT(result.firmware->bytes, 256u * 1024u);
    }
}

// The camera's answers after its reboot come from this test, to a port of the
// rollout's own, so that each search round's answers are exactly the listed ones.
TEST_F(RolloutAgainstCameras, OldRunTimesMeanNoRestartOnlyAfterThreeSearchRounds) {
    enum class Answer { kOldRunTime, kRestartedNewVersion };
    struct Case {
        const char* name;
        std::vector<std::vector<Answer>> rounds;
        OutcomeStatus status;
        const char* detail;  // nullptr: "OLD -> NEW"
    };
    using A = Answer;
    const Case cases[] = {
        {"restarted after two rounds of old run times",
         {{A::kOldRunTime}, {A::kOldRunTime}, {A::kRestartedNewVersion}},
         OutcomeStatus::kVerified,
         nullptr},
        {"several answers in one round count once",
         {{A::kOldRunTime, A::kOldRunTime, A::kOldRunTime},
          {A::kOldRunTime},
          {A::kRestartedNewVersion}},
         OutcomeStatus::kVerified,
         nullptr},
        {"three rounds of old run times",
         {{A::kOldRunTime}, {A::kOldRunTime}, {A::kOldRunTime}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 86400 s"},
    };
    constexpr std::uint16_t kAnswerPort = 49171;
    const QStringList cameraOptions = {QStringLiteral("--count"), QStringLiteral("1")};
    const std::vector<QJsonObject> cameras = GeneratedCameras(cameraOptions);
    ASSERT_EQ(cameras.size(), 1u);
    for (const Case& c : cases) {
        Camsim camsim(cameraOptions +
                      QStringList{QStringLiteral("--write-step-ms"), QStringLiteral("1"),
                                  QStringLiteral("--reboot-quiet-ms"), QStringLiteral("0")});
        ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
        SendSocket sender(LocalAddressSource::Fixed({{127, 0, 0, 1}}));
        ASSERT_FALSE(sender.OpenSendSocket().has_value());
        RolloutSettings settings;
        settings.answerPort = kAnswerPort;
        settings.searchEvery = std::chrono::hours(1);  // the test steps the rounds
        // and the clock: two seconds a round, so a fresh run time of 2 s is a restart
        std::chrono::milliseconds now{0};
        settings.clock = [&now] { return now; };
        FirmwareRollout rollout(sender, settings);
        const RolloutCamera target = CameraOf(cameras[0]);
        bool searching = false;
        int answered = 0;
        int done = 0;
        QObject::connect(&rollout, &FirmwareRollout::cameraSearching, &rollout,
                         [&](int) { searching = true; });
        QObject::connect(&rollout, &FirmwareRollout::cameraAnswered, &rollout,
                         [&](int) { ++answered; });
        QObject::connect(&rollout, &FirmwareRollout::cameraDone, &rollout, [&](int) { ++done; });
        ASSERT_FALSE(rollout.Start({target}, Firmware(64 * 1024)).has_value());
        ASSERT_TRUE(WaitFor([&] { return searching; })) << c.name;

        QUdpSocket camera;
        ASSERT_TRUE(camera.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        int sent = 0;
        for (std::size_t round = 0; round < c.rounds.size(); ++round) {
            EXPECT_EQ(done, 0) << c.name << ": settled before round " << round;
            now += std::chrono::seconds(2);
            rollout.OnSearchTimer();
            for (const Answer answer : c.rounds[round]) {
                SearchPacket record = target.record;
                if (answer == A::kOldRunTime) {
                    record.setRunTime(86400);
                } else {
                    record.setRunTime(2);
                    record.setFirmwareVersion(target.record.firmwareVersion() + "-next");
                }
                camera.writeDatagram(reinterpret_cast<const char*>(record.bytes().data()),
                                     static_cast<qint64>(record.bytes().size()),
                                     QHostAddress(QStringLiteral("127.0.0.1")), kAnswerPort);
                ++sent;
                ASSERT_TRUE(WaitFor([&] { return answered == sent || done > 0; })) << c.name;
            }
        }
        ASSERT_TRUE(WaitFor([&] { return done == 1; })) << c.name;
        const CameraOutcome& result = rollout.outcomes()[0];
        const std::string old = target.record.firmwareVersion();
        EXPECT_EQ(result.outcome.status, c.status) << c.name;
        EXPECT_EQ(result.outcome.detail,
                  c.detail ? std::string(c.detail) : old + " -> " + old + "-next")
            << c.name;
        camsim.Stop(SIGTERM);
    }
}

}  // namespace
}  // namespace velmora::e2e
