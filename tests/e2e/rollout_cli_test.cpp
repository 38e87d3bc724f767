// velmora-cli update as a rollout against simulated cameras: the cap, the
// canary, the proof after the reboot, the results document and the journal,
// read from the command's output and what each camera logged.
#include <signal.h>

#include <algorithm>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "browser/camera_columns.h"
#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

struct CliRollout {
    std::vector<QJsonObject> cameras;
    ProgramResult cli;
    std::vector<QJsonObject> log;
    std::vector<QJsonObject> journal;

    std::vector<QJsonObject> events(const char* event, const QString& mac = {}) const {
        return EventsOf(log, event, mac);
    }
    int maxOpenUploads() const { return MaxOpenUploads(log); }
};

class RolloutFromTheCommandLine : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        // The journal of the updates goes to this test's own place.
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
        m_firmware = m_dir.filePath(QStringLiteral("fw.bin"));
        QFile file(m_firmware);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(256 * 1024, 'x'));
    }

    QString JournalPath() const {
        return m_dir.filePath(QStringLiteral("state/velmora/journal.jsonl"));
    }

    CliRollout Run(int count, const QStringList& faults, const QStringList& extra) {
        CliRollout run;
        const QStringList cameraOptions = {QStringLiteral("--count"), QString::number(count)};
        run.cameras = GeneratedCameras(cameraOptions);
        const QString logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        QFile::remove(logPath);
        QFile::remove(JournalPath());
        Camsim camsim(cameraOptions + faults +
                      QStringList{QStringLiteral("--write-step-ms"), QStringLiteral("2"),
                                  QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300"),
                                  QStringLiteral("--log"), logPath});
        if (!camsim.ready()) {
            ADD_FAILURE() << camsim.startError().toStdString();
            return run;
        }
        QStringList arguments =
            UpdateArguments(m_firmware) +
            QStringList{QStringLiteral("--progress-timeout-ms"), QStringLiteral("3000"),
                        QStringLiteral("--format"), QStringLiteral("json")};
        for (const QJsonObject& camera : run.cameras) {
            arguments << QStringLiteral("--mac") << Text(camera, "mac");
        }
        const QString cli = ProgramPath("velmora-cli");
        run.cli = m_launcher.isEmpty()
                      ? RunProgram(cli, arguments + extra)
                      : RunProgram(m_launcher.first(),
                                   m_launcher.mid(1) + QStringList{cli} + arguments + extra,
                                   std::chrono::seconds(120));
        camsim.Stop(SIGTERM);
        run.log = ReadJsonLines(logPath);
        run.journal = ReadJsonLines(JournalPath());
        return run;
    }

    QTemporaryDir m_dir;
    QString m_firmware;
    QStringList m_launcher;  // a program that starts velmora-cli, with its arguments
};

TEST_F(RolloutFromTheCommandLine, EachCameraEndsWithItsResultAndReason) {
    struct Case {
        const char* name;
        QStringList faults;
        QStringList options;
        std::vector<QString> statuses;
        int exitCode;
        const char* notVerified = "restarted, version unchanged ";  // how its detail starts
        int ignoresReboot = -1;  // the camera that takes its reboot request and stays up
    };
    const QString kV = QStringLiteral("verified");
    const Case cases[] = {
        {"all verified, two at a time",
         {},
         {QStringLiteral("--parallel"), QStringLiteral("2"), QStringLiteral("--back-within-ms"),
          QStringLiteral("8000"), QStringLiteral("--stats")},
         {kV, kV, kV, kV},
         0},
        {"a canary that comes back unchanged stops the rollout",
         {QStringLiteral("--same-version"), QStringLiteral("0")},
         {QStringLiteral("--canary"), QStringLiteral("1"), QStringLiteral("--back-within-ms"),
          QStringLiteral("8000")},
         {QStringLiteral("not verified"), QStringLiteral("skipped"), QStringLiteral("skipped"),
          QStringLiteral("skipped")},
         1},
        {"a camera that never answers again",
         {QStringLiteral("--never-back"), QStringLiteral("2")},
         {QStringLiteral("--back-within-ms"), QStringLiteral("2500")},
         {kV, kV, QStringLiteral("not back"), kV},
         1},
        {"without proof the most is finished, but canaries are still proved",
         {QStringLiteral("--never-back"), QStringLiteral("1")},
         {QStringLiteral("--no-verify"), QStringLiteral("--canary"), QStringLiteral("1"),
          QStringLiteral("--back-within-ms"), QStringLiteral("8000")},
         {kV, QStringLiteral("finished"), QStringLiteral("finished"), QStringLiteral("finished")},
         0},
        // It answers all along, so it is back; its run time shows it never restarted.
        {"a camera that ignores its reboot",
         {QStringLiteral("--ignore-reboot"), QStringLiteral("1")},
         {QStringLiteral("--back-within-ms"), QStringLiteral("5000")},
         {kV, QStringLiteral("not verified"), kV, kV},
         1,
         "did not restart: still answers with run time ",
         1},
        // A new version, but answers without a run time cannot show the restart.
        {"a camera whose answers carry no run time",
         {QStringLiteral("--no-run-time"), QStringLiteral("3")},
         {QStringLiteral("--back-within-ms"), QStringLiteral("5000")},
         {kV, kV, kV, QStringLiteral("not verified")},
         1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRollout run = Run(4, c.faults, c.options);
        ASSERT_EQ(run.cameras.size(), 4u);
        EXPECT_EQ(run.cli.exitCode, c.exitCode) << run.cli.err.toStdString();
        const CommandDocument document = ParseCommandDocument(run.cli.out, {kProgressDropped});
        ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
        ASSERT_EQ(document.results.size(), 4u);
        // Loopback has room for every progress report; the count follows the rows.
        EXPECT_EQ(document.extra.value(kProgressDropped).toInteger(-1), 0);
        EXPECT_GT(run.cli.out.indexOf("\"progress_dropped\""), run.cli.out.indexOf("\"cameras\""));
        if (c.options.contains(QStringLiteral("--stats"))) {
            EXPECT_TRUE(run.cli.err.contains("\nprogress_dropped 0\n"))
                << run.cli.err.toStdString();
        }
        // The rows of the last search: after the proof, every camera that answers
        // (one that never comes back does not); without it, the first search's.
        const bool proved = !c.options.contains(QStringLiteral("--no-verify"));
        EXPECT_EQ(document.cameraCount,
                  proved && c.faults.contains(QStringLiteral("--never-back")) ? 3u : 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const QJsonObject& result = document.results[i];
            const QString mac = Text(run.cameras[i], "mac");
            const QString old = Text(run.cameras[i], "version");
            const QString status = Text(result, "status");
            SCOPED_TRACE("camera " + std::to_string(i) + " " + status.toStdString());
            EXPECT_EQ(Text(result, "mac"), mac) << "in --mac order";
            EXPECT_EQ(Text(result, "ip"), Text(run.cameras[i], "ip"));
            EXPECT_EQ(status, c.statuses[i]);
            EXPECT_EQ(Text(result, "old_version"), old);
            for (const char* key : {"detail", "new_version", "bytes", "seconds"}) {
                EXPECT_TRUE(result.contains(QString::fromLatin1(key))) << key;
            }
            EXPECT_FALSE(Text(result, "detail").isEmpty()) << "every result says why";
            const QString newVersion = Text(result, "new_version");
            const auto uploads = run.events("upload", mac);
            if (status == kV) {
                EXPECT_NE(newVersion, old);
                EXPECT_EQ(Text(result, "detail"), old + QStringLiteral(" -> ") + newVersion);
                // The rows come from the last search, after the proof: the new version.
                if (proved) {
                    ASSERT_TRUE(document.cameras.count(mac)) << "listed by the last search";
                    EXPECT_EQ(Text(document.cameras.at(mac), "fw").toStdString(),
                              FormatFirmwareColumn(newVersion.toStdString()));
                }
            } else if (status == QStringLiteral("not verified")) {
                const QString detail = Text(result, "detail");
                if (*c.notVerified == '\0') {
                    EXPECT_TRUE(detail.endsWith(
                        QStringLiteral("restart not shown: its answers carry no run time")))
                        << detail.toStdString();
                } else {
                    EXPECT_TRUE(detail.startsWith(QString::fromLatin1(c.notVerified)))
                        << detail.toStdString();
                }
            } else if (status == QStringLiteral("skipped")) {
                // Nothing at all reached a skipped camera.
                EXPECT_TRUE(run.events("accept", mac).empty());
                EXPECT_TRUE(uploads.empty());
                EXPECT_EQ(result.value(QStringLiteral("bytes")).toInteger(), 0);
            }
            if (status != QStringLiteral("skipped")) {
                ASSERT_EQ(uploads.size(), 1u);
                EXPECT_GT(result.value(QStringLiteral("bytes")).toInteger(), 256 * 1024);
                EXPECT_EQ(run.events("reboot", mac).size(),
                          static_cast<int>(i) == c.ignoresReboot ? 0u : 1u);
            }
            // Its line on stderr ends with the result and its reason.
            const QByteArray line =
                (mac + QLatin1Char(' ') + Text(result, "ip") + QLatin1Char(' ') + status +
                 QStringLiteral(": ") + Text(result, "detail") + QLatin1Char('\n'))
                    .toUtf8();
            EXPECT_TRUE(run.cli.err.contains(line)) << run.cli.err.toStdString();
        }
        if (c.options.contains(QStringLiteral("--parallel"))) {
            EXPECT_EQ(run.maxOpenUploads(), 2) << "the cap is used and never exceeded";
        }
    }
}

TEST_F(RolloutFromTheCommandLine, PlanLabelsNameTheCamerasInResultsAndJournal) {
    const std::vector<QJsonObject> cameras =
        GeneratedCameras({QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_EQ(cameras.size(), 2u);
    const QString planPath = m_dir.filePath(QStringLiteral("plan.csv"));
    {
        QFile plan(planPath);
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        plan.write("mac,label\n" + Text(cameras[0], "mac").toLatin1() + ",Gate east\n");
    }
    const CliRollout run = Run(2, {},
                               {QStringLiteral("--plan"), planPath,
                                QStringLiteral("--back-within-ms"), QStringLiteral("8000")});
    EXPECT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    const CommandDocument document = ParseCommandDocument(run.cli.out, {kProgressDropped});
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 2u);
    EXPECT_EQ(Text(document.results[0], "label"), QStringLiteral("Gate east"));
    EXPECT_FALSE(document.results[1].contains(QStringLiteral("label"))) << "not in the plan";

    // Per camera: the request (its version before, the file asked for), then its result.
    ASSERT_EQ(run.journal.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) {
        const QString mac = Text(cameras[i], "mac");
        std::vector<QJsonObject> lines;
        std::copy_if(run.journal.begin(), run.journal.end(), std::back_inserter(lines),
                     [&](const QJsonObject& line) { return Text(line, "mac") == mac; });
        ASSERT_EQ(lines.size(), 2u) << i;
        for (const QJsonObject& line : lines) {
            EXPECT_EQ(Text(line, "command"), QStringLiteral("firmware_update"));
            EXPECT_EQ(Text(line, "program"), QStringLiteral("velmora-cli"));
            EXPECT_EQ(Text(line, "label"), i == 0 ? QStringLiteral("Gate east") : QString());
        }
        EXPECT_EQ(Text(lines[0][QStringLiteral("before")].toObject(), "version"),
                  Text(cameras[i], "version"));
        EXPECT_EQ(Text(lines[0][QStringLiteral("asked")].toObject(), "firmware"),
                  QStringLiteral("fw.bin"));
        EXPECT_EQ(Text(lines[1], "result"), QStringLiteral("verified"));
        EXPECT_EQ(Text(lines[1], "detail"), Text(document.results[i], "detail"));
    }
}

TEST_F(RolloutFromTheCommandLine, BadOptionsAndPlansAreRefusedBeforeAnythingIsSent) {
    const QString missingPlan = m_dir.filePath(QStringLiteral("no-such-plan.csv"));
    const QStringList cases[] = {
        {QStringLiteral("--parallel"), QStringLiteral("0")},
        {QStringLiteral("--parallel"), QStringLiteral("100001")},
        {QStringLiteral("--canary"), QStringLiteral("3")},  // more than the cameras named
        {QStringLiteral("--canary"), QStringLiteral("-1")},
        {QStringLiteral("--back-within-ms"), QStringLiteral("0")},
        {QStringLiteral("--back-within-ms"), QStringLiteral("86400001")},
        {QStringLiteral("--plan"), missingPlan},
    };
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const CliRollout run = Run(2, {}, options);
        EXPECT_EQ(run.cli.exitCode, 2) << run.cli.err.toStdString();
        EXPECT_TRUE(run.cli.out.isEmpty());
        EXPECT_TRUE(run.log.empty()) << "not even a search was sent";
        EXPECT_TRUE(run.journal.empty());
    }
}

// Ctrl+C or a TERM while an upload runs: the upload in flight is reset, the
// waiting cameras get nothing, no notice or reboot goes out, and the document
// and the journal still say where every camera ended.
TEST_F(RolloutFromTheCommandLine, ASignalStopsCleanlyWithTheDocument) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const QStringList cameraOptions = {QStringLiteral("--count"), QStringLiteral("3")};
        const std::vector<QJsonObject> cameras = GeneratedCameras(cameraOptions);
        const QString logPath = m_dir.filePath(QStringLiteral("stop.jsonl"));
        QFile::remove(logPath);
        QFile::remove(JournalPath());
        // Every camera reads slowly: the first upload is still going when the signal comes.
        const QString big = m_dir.filePath(QStringLiteral("big.bin"));
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4 * 1024 * 1024, 'x'));
        }
        Camsim camsim(cameraOptions +
                      QStringList{QStringLiteral("--upload-fault"), QStringLiteral("slow-read"),
                                  QStringLiteral("--slow-read-bps"), QStringLiteral("200000"),
                                  QStringLiteral("--log"), logPath});
        ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
        QStringList arguments =
            UpdateArguments(big) + QStringList{QStringLiteral("--parallel"), QStringLiteral("1"),
                                               QStringLiteral("--format"), QStringLiteral("json")};
        for (const QJsonObject& camera : cameras) {
            arguments << QStringLiteral("--mac") << Text(camera, "mac");
        }
        QProcess cli;
        cli.start(ProgramPath("velmora-cli"), arguments);
        ASSERT_TRUE(cli.waitForStarted());
        // Under way: the first camera has acknowledged a part of the file.
        QByteArray progress;
        ASSERT_TRUE(WaitFor([&] {
            progress += cli.readAllStandardError();
            return QRegularExpression(QStringLiteral(" [1-9][0-9]? %"))
                .match(QString::fromUtf8(progress))
                .hasMatch();
        })) << progress.toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        ASSERT_TRUE(cli.waitForFinished(20000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        progress += cli.readAllStandardError();
        EXPECT_EQ(cli.exitCode(), 128 + signal) << progress.toStdString();
        // The camera sees the reset at its next (slow) read.
        const QString first = Text(cameras[0], "mac");
        EXPECT_TRUE(
            WaitFor([&] { return !EventsOf(ReadJsonLines(logPath), "upload", first).empty(); }));
        camsim.Stop(SIGTERM);

        const CommandDocument document =
            ParseCommandDocument(cli.readAllStandardOutput(), {kProgressDropped});
        ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
        ASSERT_EQ(document.results.size(), 3u);
        EXPECT_EQ(Text(document.results[0], "status"), QStringLiteral("cancelled"));
        EXPECT_TRUE(Text(document.results[0], "detail")
                        .endsWith(QStringLiteral("bytes acknowledged; it keeps its old firmware")))
            << Text(document.results[0], "detail").toStdString();
        for (std::size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(Text(document.results[i], "status"), QStringLiteral("skipped")) << i;
        }
        const std::vector<QJsonObject> log = ReadJsonLines(logPath);
        for (const QJsonObject& line : log) {
            const int op = line.value(QStringLiteral("op")).toInt(-1);
            EXPECT_NE(op, 15) << "no update notice after the signal";
            EXPECT_NE(op, 8) << "no reboot after the signal";
        }
        const auto uploads = EventsOf(log, "upload", Text(cameras[0], "mac"));
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_FALSE(uploads[0].value(QStringLiteral("ok")).toBool()) << "cut, never whole";
        // A result line for the camera that got a request line, and no line for the others.
        const std::vector<QJsonObject> journal = ReadJsonLines(JournalPath());
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(Text(journal[1], "result"), QStringLiteral("cancelled"));
        EXPECT_EQ(Text(journal[1], "mac"), Text(cameras[0], "mac"));
    }
}

// More cameras than descriptors: the uploads in flight stay within what this
// process may open, the rest wait, and every camera is verified.
TEST_F(RolloutFromTheCommandLine, MoreCamerasThanDescriptorsAreAllVerified) {
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty()) {
        GTEST_SKIP() << "no prlimit";
    }
    m_launcher = {prlimit, QStringLiteral("--nofile=64:64")};
    const CliRollout run =
        Run(40, {}, {QStringLiteral("--back-within-ms"), QStringLiteral("20000")});
    EXPECT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    const CommandDocument document = ParseCommandDocument(run.cli.out, {kProgressDropped});
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 40u);
    for (const QJsonObject& result : document.results) {
        EXPECT_EQ(Text(result, "status"), QStringLiteral("verified"))
            << Text(result, "detail").toStdString();
    }
    EXPECT_LT(run.maxOpenUploads(), 40) << "fewer uploads at once than cameras";
}

}  // namespace
}  // namespace velmora::e2e
