// velmora-cli update as a rollout against simulated cameras: the cap, the
// canary, the proof after the reboot, the results document and the journal,
// read from the command's output and what each camera logged.
#include <signal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cameras/camera_columns.h"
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

// How far a camera had got when the signal came, in the rollout's order.
enum class StopEnd {
    kNotAsked,   // the first search was still running: nothing went to it
    kWaiting,    // its upload had not started: skipped
    kCut,        // its upload ran: reset, and it keeps its old firmware
    kWholeFile,  // every byte acknowledged, the notice sent, its flash being written
    kReturning,  // rebooted, not seen again yet
    kVerified,   // proved before the signal
};

// What the test sees of a command while it runs: its stderr so far and camsim's log.
struct StopWatch {
    const std::vector<QJsonObject>& cameras;
    QString err;
    std::vector<QJsonObject> log;

    // Datagrams of this request op that camsim received, for camera i (any camera: npos).
    std::size_t Received(int op, std::size_t i = std::string::npos) const;
    // A progress line "MAC IP text..." of camera i.
    bool Said(std::size_t i, const QString& text) const;
    // Camera i's upload shows a percentage between 1 and 99.
    bool PartlyAcknowledged(std::size_t i) const;
};

std::size_t Received(const std::vector<QJsonObject>& log, int op, const QString& mac) {
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const QJsonObject& line) {
            return line.value(QStringLiteral("op")).toInt(-1) == op &&
                   (mac.isEmpty() || Text(line, "mac") == mac);
        }));
}

std::size_t StopWatch::Received(int op, std::size_t i) const {
    return velmora::e2e::Received(log, op,
                                  i < cameras.size() ? Text(cameras[i], "mac") : QString());
}

bool StopWatch::Said(std::size_t i, const QString& text) const {
    return err.contains(Text(cameras[i], "mac") + QLatin1Char(' ') + Text(cameras[i], "ip") +
                        QLatin1Char(' ') + text);
}

bool StopWatch::PartlyAcknowledged(std::size_t i) const {
    const QRegularExpression line(
        QStringLiteral("^") + QRegularExpression::escape(Text(cameras[i], "mac")) +
            QLatin1Char(' ') + QRegularExpression::escape(Text(cameras[i], "ip")) +
            QStringLiteral(" [1-9][0-9]? %$"),
        QRegularExpression::MultilineOption);
    return line.match(err).hasMatch();
}

// One place where a signal may find `velmora-cli update`.
struct StopPoint {
    const char* name;
    QStringList camsim;  // beyond --count and --log
    QStringList cli;     // beyond the search, the file, the format and the cameras
    int fileBytes;
    std::function<bool(const StopWatch&)> reached;  // the signal goes once it holds
    std::vector<StopEnd> ends;                      // per camera, in --mac order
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

    void StopAt(const StopPoint& point, int signal);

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
            // Every camera's request was written, each after the start and
            // none after the last one nor after the whole update.
            const auto figure = [&](const QString& name) {
                const QRegularExpression line(
                    QStringLiteral("^") + name + QStringLiteral(" (-?\\d+)$"),
                    QRegularExpression::MultilineOption);
                const auto match = line.match(QString::fromUtf8(run.cli.err));
                return match.hasMatch() ? match.captured(1).toLongLong() : -2;
            };
            const qint64 uploadMs = figure(QStringLiteral("upload_ms"));
            EXPECT_GE(uploadMs, 0) << run.cli.err.toStdString();
            EXPECT_LE(uploadMs, figure(QStringLiteral("update_ms")));
            for (const QJsonObject& camera : run.cameras) {
                const qint64 sentMs = figure(QStringLiteral("sent_ms ") +
                                             QRegularExpression::escape(Text(camera, "mac")));
                EXPECT_GE(sentMs, 0) << Text(camera, "mac").toStdString();
                EXPECT_LE(sentMs, uploadMs);
            }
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

// SIGINT or SIGTERM wherever it finds the rollout: no upload starts after it,
// an upload in flight is reset, no notice or reboot goes out after it, and the
// document and the journal still say where every camera ended.
void RolloutFromTheCommandLine::StopAt(const StopPoint& point, int signal) {
    const std::size_t count = point.ends.size();
    const QStringList cameraOptions = {QStringLiteral("--count"), QString::number(count)};
    const std::vector<QJsonObject> cameras = GeneratedCameras(cameraOptions);
    ASSERT_EQ(cameras.size(), count);
    const QString logPath = m_dir.filePath(QStringLiteral("stop.jsonl"));
    QFile::remove(logPath);
    QFile::remove(JournalPath());
    const QString firmware = m_dir.filePath(QStringLiteral("stop.bin"));
    {
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(point.fileBytes, 'x'));
    }
    Camsim camsim(cameraOptions + point.camsim + QStringList{QStringLiteral("--log"), logPath});
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    QStringList arguments = UpdateArguments(firmware) + point.cli +
                            QStringList{QStringLiteral("--format"), QStringLiteral("json")};
    for (const QJsonObject& camera : cameras) {
        arguments << QStringLiteral("--mac") << Text(camera, "mac");
    }
    QProcess cli;
    cli.start(ProgramPath("velmora-cli"), arguments);
    ASSERT_TRUE(cli.waitForStarted());
    StopWatch watch{cameras, {}, {}};
    QByteArray err;
    ASSERT_TRUE(WaitFor([&] {
        err += cli.readAllStandardError();
        watch.err = QString::fromUtf8(err);
        watch.log = ReadJsonLines(logPath);
        return point.reached(watch);
    })) << err.toStdString();
    // Every line camsim had logged by now came before the signal.
    const std::size_t before = watch.log.size();
    ::kill(static_cast<pid_t>(cli.processId()), signal);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    err += cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 128 + signal) << err.toStdString();
    // A camera whose upload was cut sees the reset at its next read.
    for (std::size_t i = 0; i < count; ++i) {
        if (point.ends[i] == StopEnd::kCut) {
            const QString mac = Text(cameras[i], "mac");
            EXPECT_TRUE(
                WaitFor([&] { return !EventsOf(ReadJsonLines(logPath), "upload", mac).empty(); }));
        }
    }
    camsim.Stop(SIGTERM);

    const std::vector<QJsonObject> log = ReadJsonLines(logPath);
    for (std::size_t line = before; line < log.size(); ++line) {
        const int op = log[line].value(QStringLiteral("op")).toInt(-1);
        EXPECT_NE(op, 15) << "no update notice after the signal";
        EXPECT_NE(op, 8) << "no reboot after the signal";
    }
    // The rollout adds its own member; a stop in the first search prints without it.
    const bool rolledOut = point.ends.front() != StopEnd::kNotAsked;
    const CommandDocument document = ParseCommandDocument(
        cli.readAllStandardOutput(), rolledOut ? QStringList{kProgressDropped} : QStringList{});
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), count);
    const std::vector<QJsonObject> journal = ReadJsonLines(JournalPath());
    std::size_t journaled = 0;
    std::optional<qint64> wholeRequest;  // bytes of a camera that had the whole file
    std::optional<qint64> cutRequest;    // the request size a cut camera's detail gives
    const QRegularExpression cut(QStringLiteral(
        "^stopped with ([0-9]+) of ([0-9]+) bytes acknowledged; it keeps its old firmware$"));
    for (std::size_t i = 0; i < count; ++i) {
        const QJsonObject& result = document.results[i];
        const QString mac = Text(cameras[i], "mac");
        const StopEnd end = point.ends[i];
        const QString status = Text(result, "status");
        const QString detail = Text(result, "detail");
        const qint64 bytes = result.value(QStringLiteral("bytes")).toInteger(-1);
        SCOPED_TRACE("camera " + std::to_string(i) + " " + status.toStdString() + ": " +
                     detail.toStdString());
        EXPECT_EQ(Text(result, "mac"), mac) << "in --mac order";
        // Each request at most once, and only as far as the camera had got.
        EXPECT_EQ(Received(log, 15, mac), end >= StopEnd::kWholeFile ? 1u : 0u);
        EXPECT_EQ(Received(log, 8, mac), end >= StopEnd::kReturning ? 1u : 0u);
        EXPECT_EQ(EventsOf(log, "reboot", mac).size(), end >= StopEnd::kReturning ? 1u : 0u);
        const auto uploads = EventsOf(log, "upload", mac);
        if (end < StopEnd::kCut) {
            EXPECT_TRUE(EventsOf(log, "accept", mac).empty()) << "not even a connection";
            EXPECT_TRUE(uploads.empty());
        } else {
            ASSERT_EQ(uploads.size(), 1u);
            const bool whole = end != StopEnd::kCut;
            EXPECT_EQ(uploads[0].value(QStringLiteral("ok")).toBool(), whole);
            EXPECT_EQ(uploads[0].value(QStringLiteral("received")).toInteger() ==
                          uploads[0].value(QStringLiteral("content_length")).toInteger(),
                      whole);
            EXPECT_EQ(Text(result, "old_version"), Text(cameras[i], "version"));
        }
        switch (end) {
            case StopEnd::kNotAsked:
                // Refused as a whole: nothing was sent to any camera.
                EXPECT_EQ(status, QStringLiteral("refused"));
                EXPECT_EQ(detail, QStringLiteral("stopped before anything was sent"));
                break;
            case StopEnd::kWaiting:
                EXPECT_EQ(status, QStringLiteral("skipped"));
                EXPECT_EQ(detail, QStringLiteral("stopped before its upload started"));
                EXPECT_EQ(bytes, 0);
                break;
            case StopEnd::kCut: {
                EXPECT_EQ(status, QStringLiteral("cancelled"));
                const QRegularExpressionMatch said = cut.match(detail);
                ASSERT_TRUE(said.hasMatch());
                EXPECT_EQ(said.captured(1).toLongLong(), bytes) << "the bytes it acknowledged";
                EXPECT_GT(bytes, 0);
                cutRequest = said.captured(2).toLongLong();
                EXPECT_LT(bytes, *cutRequest) << "cut, never whole";
                break;
            }
            case StopEnd::kWholeFile:
                EXPECT_EQ(status, QStringLiteral("cancelled"));
                EXPECT_EQ(detail,
                          QStringLiteral("had the whole file; not rebooted: reboot it to finish"));
                EXPECT_GT(bytes, point.fileBytes) << "the file and the request around it";
                wholeRequest = bytes;
                break;
            case StopEnd::kReturning:
                EXPECT_EQ(status, QStringLiteral("cancelled"));
                EXPECT_EQ(detail, QStringLiteral("rebooted; stopped before it answered again"));
                break;
            case StopEnd::kVerified: {
                EXPECT_EQ(status, QStringLiteral("verified"));
                const QString newVersion = Text(result, "new_version");
                EXPECT_NE(newVersion, Text(cameras[i], "version"));
                EXPECT_EQ(detail,
                          Text(cameras[i], "version") + QStringLiteral(" -> ") + newVersion);
                break;
            }
        }
        // A request line for every camera an upload started for, then its result line.
        std::vector<QJsonObject> lines;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(lines),
                     [&](const QJsonObject& line) { return Text(line, "mac") == mac; });
        if (end < StopEnd::kCut) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        journaled += 2;
        EXPECT_TRUE(lines[0].contains(QStringLiteral("asked")));
        EXPECT_FALSE(lines[0].contains(QStringLiteral("result")));
        EXPECT_EQ(Text(lines[1], "result"), status);
        EXPECT_EQ(Text(lines[1], "detail"), detail);
    }
    EXPECT_EQ(journal.size(), journaled) << "no line for a camera nothing was sent to";
    if (wholeRequest && cutRequest) {
        EXPECT_EQ(*wholeRequest, *cutRequest) << "the whole file is the whole request";
    }
}

TEST_F(RolloutFromTheCommandLine, ASignalStopsCleanlyWhereverItComes) {
    using enum StopEnd;
    const QString slowRead = QStringLiteral("slow-read");
    const StopPoint points[] = {
        // Long enough a search for the signal to come in it, after the cameras answered.
        {"during the first search",
         {},
         {QStringLiteral("--requests"), QStringLiteral("40"), QStringLiteral("--interval-ms"),
          QStringLiteral("500")},
         256 * 1024,
         [](const StopWatch& watch) { return watch.Received(14) >= 2; },
         {kNotAsked, kNotAsked, kNotAsked}},
        // Every camera reads slowly: the first upload is still going.
        {"during the first upload",
         {QStringLiteral("--upload-fault"), slowRead, QStringLiteral("--slow-read-bps"),
          QStringLiteral("200000")},
         {QStringLiteral("--parallel"), QStringLiteral("1")},
         4 * 1024 * 1024,
         [](const StopWatch& watch) { return watch.PartlyAcknowledged(0); },
         {kCut, kWaiting, kWaiting}},
        // Camera 0 is back and proved; the others never answer after their reboot.
        {"while the cameras are proved",
         {QStringLiteral("--write-step-ms"), QStringLiteral("2"),
          QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300"),
          QStringLiteral("--never-back"), QStringLiteral("1,2")},
         {QStringLiteral("--back-within-ms"), QStringLiteral("60000")},
         256 * 1024,
         [](const StopWatch& watch) {
             return watch.Said(0, QStringLiteral("verified: ")) &&
                    watch.Said(1, QStringLiteral("Searching")) &&
                    watch.Said(2, QStringLiteral("Searching")) && watch.Received(8, 1) == 1 &&
                    watch.Received(8, 2) == 1;
         },
         {kVerified, kReturning, kReturning}},
        // Camera 0 has every byte and writes its flash slowly (its 100 % is ten
        // seconds away) while camera 1 still reads its upload and camera 2 waits.
        {"while a camera writes its flash beside a running upload",
         {QStringLiteral("--write-step-ms"), QStringLiteral("1000"),
          QStringLiteral("--upload-fault"), slowRead + QStringLiteral("@1"),
          QStringLiteral("--slow-read-bps"), QStringLiteral("200000")},
         {QStringLiteral("--parallel"), QStringLiteral("2")},
         4 * 1024 * 1024,
         [](const StopWatch& watch) {
             return watch.Said(0, QStringLiteral("Writing..")) && watch.Received(15, 0) == 1 &&
                    !EventsOf(watch.log, "write_progress", Text(watch.cameras[0], "mac")).empty() &&
                    watch.PartlyAcknowledged(1);
         },
         {kWholeFile, kCut, kWaiting}},
    };
    for (const StopPoint& point : points) {
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(point.name) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
            StopAt(point, signal);
        }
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
