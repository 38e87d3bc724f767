// velmora-cli update against simulated cameras: what each camera received,
// and which cameras were told to reboot.
#include <signal.h>

#include <map>
#include <optional>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// The version a simulated camera comes back with from a finished upload: its
// last run of digits counted up by one.
QString NextVersion(const QString& version) {
    qsizetype end = version.size();
    while (end > 0 && !version[end - 1].isDigit()) {
        --end;
    }
    qsizetype begin = end;
    while (begin > 0 && version[begin - 1].isDigit()) {
        --begin;
    }
    if (begin == end) {
        return version;
    }
    const qlonglong number = version.mid(begin, end - begin).toLongLong();
    return version.left(begin) + QString::number(number + 1) + version.mid(end);
}

// Everything one update against a fresh set of cameras left behind.
struct UpdateRun {
    std::vector<QJsonObject> cameras;  // as generated, in camsim's order
    ProgramResult cli;
    ProgramResult camsim;
    std::vector<QJsonObject> log;

    std::vector<QJsonObject> events(const char* event, const QString& mac) const {
        return EventsOf(log, event, mac);
    }
    int requests(int op, const QString& mac) const {
        int count = 0;
        for (const QJsonObject& line : log) {
            count += line.value(QStringLiteral("op")).toInt(-1) == op && Text(line, "mac") == mac;
        }
        return count;
    }
    // The CLI's last progress text for a camera (on stderr, as stdout carries JSON).
    // The command line's progress words for one camera, in order (stderr, as
    // stdout carries the results document).
    QStringList texts(const QString& mac) const {
        QStringList words;
        for (const QByteArray& line : cli.err.split('\n')) {
            if (line.startsWith(QByteArray(mac.toLatin1() + ' '))) {
                words << QString::fromLatin1(line.mid(line.indexOf(' ', 18) + 1));
            }
        }
        return words;
    }
    QString lastText(const QString& mac) const {
        const QStringList words = texts(mac);
        return words.isEmpty() ? QString() : words.last();
    }
};

class UpdateAgainstCameras : public E2eTest {
  protected:
    QString WriteFirmware(qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        m_sha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QString path = m_dir.filePath(QStringLiteral("fw.bin"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    UpdateRun Run(const QStringList& cameraOptions, const QString& firmware,
                  const QStringList& extra = {}) {
        UpdateRun run;
        const QString logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        run.cameras = GeneratedCameras(cameraOptions);
        // A short reboot, so that the proof after it comes quickly.
        Camsim camsim(cameraOptions + QStringList{QStringLiteral("--reboot-quiet-ms"),
                                                  QStringLiteral("300"), QStringLiteral("--log"),
                                                  logPath});
        if (!camsim.ready()) {
            ADD_FAILURE() << camsim.startError().toStdString();
            return run;
        }
        QStringList arguments =
            UpdateArguments(firmware) + QStringList{QStringLiteral("--progress-timeout-ms"),
                                                    QStringLiteral("2000"),
                                                    QStringLiteral("--back-within-ms"),
                                                    QStringLiteral("8000"),
                                                    QStringLiteral("--format"),
                                                    QStringLiteral("json")};
        for (const QJsonObject& camera : run.cameras) {
            arguments << QStringLiteral("--mac") << Text(camera, "mac");
        }
        run.cli = RunProgram(ProgramPath("velmora-cli"), arguments + extra);
        run.camsim = camsim.Stop(SIGTERM);
        run.log = ReadJsonLines(logPath);
        return run;
    }

    void SetUp() override {
        E2eTest::SetUp();
        // The journal of the updates goes to this test's own place.
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
    }

    QTemporaryDir m_dir;
    QString m_sha256;
};

TEST_F(UpdateAgainstCameras, ThreeCamerasGetTheFileAndOneRebootEach) {
    const QString firmware = WriteFirmware(3'000'000);
    const UpdateRun run = Run({QStringLiteral("--count"), QStringLiteral("3")}, firmware);
    ASSERT_EQ(run.cameras.size(), 3u);
    EXPECT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    const CommandDocument document = ParseCommandDocument(run.cli.out, {kProgressDropped});
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 3u);
    for (const QJsonObject& camera : run.cameras) {
        const QString mac = Text(camera, "mac");
        SCOPED_TRACE(mac.toStdString());
        EXPECT_TRUE(run.texts(mac).contains(QStringLiteral("Finish")));
        const QJsonObject& result = document.resultByMac.at(mac);
        // Proved after the reboot: the camera came back with the next version.
        const QString before = Text(camera, "version");
        EXPECT_EQ(Text(result, "status"), QStringLiteral("verified"));
        EXPECT_EQ(Text(result, "detail"), before + QStringLiteral(" -> ") + NextVersion(before));
        EXPECT_EQ(Text(result, "old_version"), before);
        EXPECT_EQ(Text(result, "new_version"), NextVersion(before));
        EXPECT_EQ(run.lastText(mac), QStringLiteral("verified: ") + Text(result, "detail"));
        EXPECT_EQ(Text(result, "ip"), Text(camera, "ip"));
        const auto uploads = run.events("upload", mac);
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_TRUE(uploads[0].value(QStringLiteral("ok")).toBool())
            << Text(uploads[0], "error").toStdString();
        EXPECT_EQ(uploads[0].value(QStringLiteral("size")).toInteger(), 3'000'000);
        EXPECT_EQ(Text(uploads[0], "sha256"), m_sha256);
        EXPECT_EQ(Text(uploads[0], "filename"), QStringLiteral("fw.bin"));
        EXPECT_EQ(run.requests(15, mac), 1) << "one update notice";
        const auto reboots = run.events("reboot", mac);
        ASSERT_EQ(reboots.size(), 1u);
        EXPECT_TRUE(reboots[0].value(QStringLiteral("after_finish")).toBool());
    }
}

TEST_F(UpdateAgainstCameras, MisbehavingCamerasFailAndAreNotRebooted) {
    // Camera 0 behaves; 1 drops the upload, 2 never reports 100, 3 reports from a
    // stranger's address, 4 reads slowly but finishes.
    const QString firmware = WriteFirmware(1'500'000);
    const UpdateRun run = Run(
        {QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--upload-fault"),
         QStringLiteral("drop@1"), QStringLiteral("--upload-fault"), QStringLiteral("no-finish@2"),
         QStringLiteral("--upload-fault"), QStringLiteral("stranger@3"),
         QStringLiteral("--upload-fault"), QStringLiteral("slow-read@4"),
         QStringLiteral("--slow-read-bps"), QStringLiteral("3000000")},
        firmware);
    ASSERT_EQ(run.cameras.size(), 5u);
    EXPECT_EQ(run.cli.exitCode, 1) << run.cli.err.toStdString();
    const CommandDocument document = ParseCommandDocument(run.cli.out, {kProgressDropped});
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    const std::map<int, QString> expected = {{0, QStringLiteral("Finish")},
                                             {1, QStringLiteral("Fail")},
                                             {2, QStringLiteral("Fail")},
                                             {3, QStringLiteral("Fail")},
                                             {4, QStringLiteral("Finish")}};
    for (const auto& [index, text] : expected) {
        const QString mac = Text(run.cameras[static_cast<std::size_t>(index)], "mac");
        SCOPED_TRACE("camera " + std::to_string(index));
        const QJsonObject& result = document.resultByMac.at(mac);
        if (text == QStringLiteral("Finish")) {
            EXPECT_TRUE(run.texts(mac).contains(text));
            EXPECT_EQ(Text(result, "status"), QStringLiteral("verified"));
        } else {
            EXPECT_TRUE(run.texts(mac).contains(text));
            EXPECT_EQ(Text(result, "status"), QStringLiteral("failed"));
            // The uploader's own reason, not a word that fits every failure.
            EXPECT_FALSE(Text(result, "detail").isEmpty()) << "a failure says why";
            EXPECT_NE(Text(result, "detail"), QStringLiteral("upload failed"));
            // Its last line ends with the result and the reason (UTF-8, as written).
            EXPECT_TRUE(run.cli.err.contains((mac + QLatin1Char(' ') + Text(result, "ip") +
                                              QStringLiteral(" failed: ") + Text(result, "detail") +
                                              QLatin1Char('\n'))
                                                 .toUtf8()));
        }
        const auto reboots = run.events("reboot", mac);
        if (text == QStringLiteral("Finish")) {
            ASSERT_EQ(reboots.size(), 1u);
            EXPECT_TRUE(reboots[0].value(QStringLiteral("after_finish")).toBool());
            EXPECT_EQ(Text(run.events("upload", mac).at(0), "sha256"), m_sha256);
        } else {
            EXPECT_TRUE(reboots.empty()) << "a camera that did not finish gets no reboot";
        }
    }
    const QString dropped = Text(run.cameras[1], "mac");
    ASSERT_EQ(run.events("upload", dropped).size(), 1u);
    EXPECT_FALSE(run.events("upload", dropped)[0].value(QStringLiteral("ok")).toBool());
    // Its bytes are what its stack acknowledged, the count its reason names.
    const QJsonObject& reset = document.resultByMac.at(dropped);
    const QString reason = Text(reset, "detail");
    const qsizetype with = reason.indexOf(QStringLiteral(" with "));
    ASSERT_GE(with, 0) << reason.toStdString();
    const qint64 acknowledged = reason.mid(with + 6).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_GT(acknowledged, 0) << reason.toStdString();
    EXPECT_EQ(reset.value(QStringLiteral("bytes")).toInteger(), acknowledged)
        << reason.toStdString();
}

TEST_F(UpdateAgainstCameras, EarlyHundredIsNotTakenForTheEndOfTheUpload) {
    // The camera says 100 on the request head, then reads the 8 MB body at about
    // 2 MB/s through a small window, and only then writes and reports 10, 60, 100.
    const QString firmware = WriteFirmware(8'000'000);
    const UpdateRun run = Run(
        {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--upload-fault"),
         QStringLiteral("early-100"), QStringLiteral("--slow-read-bps"), QStringLiteral("2000000")},
        firmware);
    ASSERT_EQ(run.cameras.size(), 1u);
    EXPECT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    const QString mac = Text(run.cameras[0], "mac");

    std::vector<qint64> early;
    std::vector<qint64> real;
    for (const QJsonObject& line : run.events("write_progress", mac)) {
        if (line.value(QStringLiteral("percent")).toInt() == 100) {
            (line.value(QStringLiteral("early")).toBool() ? early : real)
                .push_back(line.value(QStringLiteral("t_ms")).toInteger());
        }
    }
    ASSERT_EQ(early.size(), 1u) << "the camera did say 100 early";
    ASSERT_EQ(real.size(), 1u);
    const auto uploads = run.events("upload", mac);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(Text(uploads[0], "sha256"), m_sha256);
    const qint64 bodyDone = uploads[0].value(QStringLiteral("t_ms")).toInteger();
    EXPECT_GT(bodyDone - early[0], 1000) << "the early 100 came long before the body";

    const auto reboots = run.events("reboot", mac);
    ASSERT_EQ(reboots.size(), 1u) << "rebooted exactly once";
    EXPECT_TRUE(reboots[0].value(QStringLiteral("after_finish")).toBool());
    EXPECT_GE(reboots[0].value(QStringLiteral("t_ms")).toInteger(), real[0]);

    // The notice leaves once the camera's stack has acknowledged the last byte,
    // a moment before the camera itself has read its small buffer.
    std::vector<qint64> notices;
    for (const QJsonObject& line : run.log) {
        if (line.value(QStringLiteral("op")).toInt(-1) == 15 && Text(line, "mac") == mac) {
            notices.push_back(line.value(QStringLiteral("t_ms")).toInteger());
        }
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_GT(notices[0], bodyDone - 250);

    // The command line said "Finish" once, and ended on the camera's proof.
    const QStringList texts = run.texts(mac);
    EXPECT_EQ(texts.count(QStringLiteral("Finish")), 1);
    EXPECT_TRUE(texts.value(texts.size() - 1).startsWith(QStringLiteral("verified: ")));
    EXPECT_EQ(texts.count(QStringLiteral("Writing..")), 1);
}

TEST_F(UpdateAgainstCameras, FalseHundredMidBodyIsNotTakenForTheEnd) {
    // The camera says 100 when it has read 70 % of the 6 MB body, while the rest
    // sits unacknowledged in this side's kernel; it reads that at about 2 MB/s
    // and only then writes and reports its real progress.
    const QString firmware = WriteFirmware(6'000'000);
    const UpdateRun run =
        Run({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--upload-false-100"),
             QStringLiteral("0.7"), QStringLiteral("--slow-read-bps"), QStringLiteral("2000000")},
            firmware);
    ASSERT_EQ(run.cameras.size(), 1u);
    EXPECT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    const QString mac = Text(run.cameras[0], "mac");

    // Where each line of this camera stands in camsim's one log.
    std::optional<std::size_t> falseHundred;
    std::optional<std::size_t> realHundred;
    std::optional<std::size_t> bodyRead;
    std::vector<std::size_t> notices;
    std::vector<std::size_t> reboots;
    qint64 contentLength = 0;
    qint64 readAtFalseHundred = 0;
    for (std::size_t i = 0; i < run.log.size(); ++i) {
        const QJsonObject& line = run.log[i];
        if (Text(line, "mac") != mac) {
            continue;
        }
        const QString event = Text(line, "event");
        if (event == QStringLiteral("write_progress") &&
            line.value(QStringLiteral("percent")).toInt() == 100) {
            if (line.value(QStringLiteral("early")).toBool()) {
                EXPECT_FALSE(falseHundred.has_value()) << "one false 100";
                falseHundred = i;
                readAtFalseHundred = line.value(QStringLiteral("body_read")).toInteger();
            } else {
                realHundred = i;
            }
        } else if (event == QStringLiteral("upload")) {
            EXPECT_FALSE(bodyRead.has_value()) << "one upload";
            bodyRead = i;
            contentLength = line.value(QStringLiteral("content_length")).toInteger();
            EXPECT_TRUE(line.value(QStringLiteral("ok")).toBool());
            EXPECT_EQ(Text(line, "sha256"), m_sha256);
        }
        const int op = line.value(QStringLiteral("op")).toInt(-1);
        if (op == 15) {
            notices.push_back(i);
        } else if (op == 8) {
            reboots.push_back(i);
        }
    }
    ASSERT_TRUE(falseHundred && realHundred && bodyRead);
    EXPECT_LT(*falseHundred, *bodyRead) << "the camera did say 100 before it had the body";
    EXPECT_GE(readAtFalseHundred, contentLength * 7 / 10);
    EXPECT_LT(readAtFalseHundred, contentLength * 8 / 10);
    EXPECT_LT(*bodyRead, *realHundred);

    ASSERT_EQ(notices.size(), 1u) << "one update notice";
    ASSERT_EQ(reboots.size(), 1u) << "one reboot";
    // The reboot answers the real 100 only, after the camera had read it all.
    EXPECT_GT(reboots[0], *bodyRead);
    EXPECT_GT(reboots[0], *realHundred);
    // The notice goes at "100 %", once the camera's stack has acknowledged the
    // last byte: long after the false 100, and at most a moment before the
    // camera itself has read its last 16 KiB window (some 8 ms at this speed).
    EXPECT_GT(notices[0], *falseHundred);
    EXPECT_LT(notices[0], reboots[0]);
    const auto millisecondsOf = [&run](std::size_t line) {
        return run.log[line].value(QStringLiteral("t_ms")).toInteger();
    };
    EXPECT_GT(millisecondsOf(notices[0]), millisecondsOf(*bodyRead) - 250);
    const auto rebootEvents = run.events("reboot", mac);
    ASSERT_EQ(rebootEvents.size(), 1u);
    EXPECT_TRUE(rebootEvents[0].value(QStringLiteral("after_finish")).toBool());

    const QStringList texts = run.texts(mac);
    EXPECT_EQ(texts.count(QStringLiteral("Finish")), 1);
    EXPECT_TRUE(texts.value(texts.size() - 1).startsWith(QStringLiteral("verified: ")));
}

TEST_F(UpdateAgainstCameras, EmptyFileIsRefusedBeforeAnythingIsSent) {
    const QString empty = m_dir.filePath(QStringLiteral("empty.bin"));
    QFile(empty).open(QIODevice::WriteOnly);
    const UpdateRun run = Run({QStringLiteral("--count"), QStringLiteral("2")}, empty);
    EXPECT_EQ(run.cli.exitCode, 2);
    EXPECT_TRUE(run.cli.err.contains("The update file is empty."));
    EXPECT_TRUE(run.cli.out.isEmpty());
    EXPECT_TRUE(run.log.empty()) << "not even a search was sent";
}

}  // namespace
}  // namespace velmora::e2e
