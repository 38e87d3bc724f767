// velmora-cli watch against simulated cameras that are plugged in, changed,
// rebooted and pulled while it runs, and beside the other commands, which
// take their answers from it.
#include <signal.h>

#include <map>
#include <set>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// Short times, so a camera leaves within a test: requests every 100 ms, gone
// after 1.5 s of silence.
const QStringList kWatchTiming = {QStringLiteral("--interface"),   QStringLiteral("lo"),
                                  QStringLiteral("--interval-ms"), QStringLiteral("100"),
                                  QStringLiteral("--left-after"),  QStringLiteral("1500")};

// A watch for the length of a test, its lines read as they come.
class Watch final {
  public:
    explicit Watch(const QStringList& options = {}) {
        m_process.setProgram(ProgramPath("velmora-cli"));
        m_process.setArguments(QStringList{QStringLiteral("watch")} + kWatchTiming + options);
        m_process.start();
        m_started = m_process.waitForStarted();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool started() const { return m_started; }
    const std::vector<QJsonObject>& Events() {
        m_out += m_process.readAllStandardOutput();
        const qsizetype end = m_out.lastIndexOf('\n') + 1;
        for (const QJsonObject& line : ParseJsonLines(m_out.left(end))) {
            m_events.push_back(line);
        }
        m_out.remove(0, end);
        return m_events;
    }
    // The kinds of one camera's events, in order.
    QStringList KindsOf(const QString& mac) {
        QStringList kinds;
        for (const QJsonObject& event : Events()) {
            if (Text(event, "mac") == mac) {
                kinds << Text(event, "event");
            }
        }
        return kinds;
    }
    bool WaitForKinds(const QString& mac, const QStringList& kinds) {
        return WaitFor([&] { return KindsOf(mac) == kinds; });
    }
    QJsonObject Last(const QString& mac, const char* kind) {
        QJsonObject found;
        for (const QJsonObject& event : Events()) {
            if (Text(event, "mac") == mac && Text(event, "event") == QString::fromLatin1(kind)) {
                found = event;
            }
        }
        return found;
    }
    QByteArray Err() {
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    // Ends it as a person would; its exit code, or -1 when it did not end.
    int Stop(int signal) {
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        return Finished();
    }
    int Finished() {
        if (!WaitFor([&] { return m_process.state() == QProcess::NotRunning; })) {
            return -1;
        }
        Events();
        Err();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // "cameras_seen 4" and the other lines of the summary, by name.
    std::map<QString, int> Summary() {
        std::map<QString, int> summary;
        for (const QByteArray& line : Err().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 2) {
                summary[QString::fromLatin1(words[0])] = words[1].toInt();
            }
        }
        return summary;
    }

  private:
    QProcess m_process;
    bool m_started = false;
    QByteArray m_out;
    QByteArray m_err;
    std::vector<QJsonObject> m_events;
};

class WatchCommand : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The programs side by side meet in their runtime directory: this test's own.
        ASSERT_TRUE(m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    static QStringList Cameras(int count, const char* firstIp, const QStringList& more = {}) {
        return QStringList{QStringLiteral("--count"), QString::number(count),
                           QStringLiteral("--first-ip"), QString::fromLatin1(firstIp)} +
               more;
    }
    static QString MacOf(const QStringList& camsimArguments, std::size_t index) {
        const auto cameras = GeneratedCameras(camsimArguments);
        return index < cameras.size() ? Text(cameras[index], "mac") : QString();
    }
    // A camera command beside the watch, with a short search of its own.
    static ProgramResult Command(const QStringList& words, const QString& mac) {
        return RunProgram(ProgramPath("velmora-cli"),
                          words + QStringList{QStringLiteral("--mac"), mac,
                                              QStringLiteral("--interface"), QStringLiteral("lo"),
                                              QStringLiteral("--requests"), QStringLiteral("5"),
                                              QStringLiteral("--grace-ms"), QStringLiteral("500"),
                                              QStringLiteral("--format"), QStringLiteral("json")});
    }

    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
};

TEST_F(WatchCommand, CamerasPluggedInChangedRebootedAndPulledGiveTheirEventsInOrder) {
    const QStringList site =
        Cameras(3, "127.0.10.1", {QStringLiteral("--reboot-quiet-ms"), QStringLiteral("2500")});
    const QStringList later = Cameras(1, "127.0.20.1");
    const QString rebooted = MacOf(site, 0);
    const QString untouched = MacOf(site, 1);
    const QString moved = MacOf(site, 2);  // DHCP off: it takes an address
    const QString pulled = MacOf(later, 0);
    Camsim cameras(site);
    ASSERT_TRUE(cameras.ready()) << cameras.startError().toStdString();
    Watch watch;
    ASSERT_TRUE(watch.started());
    for (const QString& mac : {rebooted, untouched, moved}) {
        ASSERT_TRUE(watch.WaitForKinds(mac, {QStringLiteral("appeared")})) << mac.toStdString();
    }

    auto plugged = std::make_unique<Camsim>(later);
    ASSERT_TRUE(plugged->ready());
    ASSERT_TRUE(watch.WaitForKinds(pulled, {QStringLiteral("appeared")}));
    EXPECT_EQ(Text(watch.Last(pulled, "appeared"), "ip"), QStringLiteral("127.0.20.1"));

    // set-ip in a second terminal: it takes its answers from the watch.
    const ProgramResult setIp =
        Command({QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.40.9"),
                 QStringLiteral("--no-address-check")},
                moved);
    ASSERT_EQ(setIp.exitCode, 0) << setIp.out.toStdString() << setIp.err.toStdString();
    ASSERT_TRUE(watch.WaitForKinds(moved, {QStringLiteral("appeared"), QStringLiteral("changed")}));
    const QJsonObject ip = watch.Last(moved, "changed").value(QStringLiteral("ip")).toObject();
    EXPECT_EQ(Text(ip, "before"), QStringLiteral("127.0.10.3"));
    EXPECT_EQ(Text(ip, "after"), QStringLiteral("127.0.40.9"));

    // Silent longer than --left-after while it reboots, then back counting from 0.
    const ProgramResult reboot = Command({QStringLiteral("reboot")}, rebooted);
    ASSERT_EQ(reboot.exitCode, 0) << reboot.out.toStdString() << reboot.err.toStdString();
    ASSERT_TRUE(watch.WaitForKinds(
        rebooted, {QStringLiteral("appeared"), QStringLiteral("left"), QStringLiteral("back")}));
    EXPECT_EQ(watch.Last(rebooted, "back").value(QStringLiteral("restarted")), QJsonValue(true));
    EXPECT_GE(watch.Last(rebooted, "back").value(QStringLiteral("gone_ms")).toInt(), 1500);

    plugged->Stop(SIGTERM);
    ASSERT_TRUE(watch.WaitForKinds(pulled, {QStringLiteral("appeared"), QStringLiteral("left")}));

    EXPECT_EQ(watch.Stop(SIGINT), 0) << watch.Err().toStdString();
    EXPECT_EQ(watch.KindsOf(untouched), QStringList{QStringLiteral("appeared")});
    EXPECT_EQ(watch.KindsOf(moved),
              (QStringList{QStringLiteral("appeared"), QStringLiteral("changed")}));
    const auto summary = watch.Summary();
    EXPECT_EQ(summary.at(QStringLiteral("cameras_seen")), 4) << watch.Err().toStdString();
    EXPECT_EQ(summary.at(QStringLiteral("events_appeared")), 4);
    EXPECT_EQ(summary.at(QStringLiteral("events_left")), 2);
    EXPECT_EQ(summary.at(QStringLiteral("events_back")), 1);
    EXPECT_EQ(summary.at(QStringLiteral("events_changed")), 1);
    EXPECT_EQ(summary.at(QStringLiteral("events_dropped")), 0);
}

TEST_F(WatchCommand, ACameraMissingFewerAnswersThanLeftAfterNeverLeaves) {
    // Both answer every K-th request: one is silent 0.5 s at a time, the
    // other 2.5 s, past --left-after's 1.5 s.
    const QStringList steady =
        Cameras(1, "127.0.10.1", {QStringLiteral("--answer-every"), QStringLiteral("5")});
    const QStringList flaky =
        Cameras(1, "127.0.20.1", {QStringLiteral("--answer-every"), QStringLiteral("25")});
    Camsim first(steady);
    Camsim second(flaky);
    ASSERT_TRUE(first.ready() && second.ready());
    Watch watch({QStringLiteral("--for"), QStringLiteral("7000")});
    ASSERT_TRUE(watch.started());
    ASSERT_EQ(watch.Finished(), 0) << watch.Err().toStdString();
    EXPECT_EQ(watch.KindsOf(MacOf(steady, 0)), QStringList{QStringLiteral("appeared")});
    const QStringList kinds = watch.KindsOf(MacOf(flaky, 0));
    ASSERT_GE(kinds.size(), 3) << kinds.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(kinds.mid(0, 3), (QStringList{QStringLiteral("appeared"), QStringLiteral("left"),
                                            QStringLiteral("back")}));
}

// Two devices with one MAC, each answering every request from its own
// address with its own settings: one same_mac conflict naming both, not a
// change with every answer.
TEST_F(WatchCommand, TwoDevicesOnOneMacAreOneConflict) {
    const QStringList options =
        Cameras(3, "127.0.10.1", {QStringLiteral("--same-mac"), QStringLiteral("0,1")});
    const QString mac = MacOf(options, 0);
    Camsim cameras(options);
    ASSERT_TRUE(cameras.ready());
    // Twenty rounds of both answering.
    Watch watch({QStringLiteral("--for"), QStringLiteral("2000")});
    ASSERT_EQ(watch.Finished(), 0) << watch.Err().toStdString();
    EXPECT_EQ(watch.KindsOf(mac),
              (QStringList{QStringLiteral("appeared"), QStringLiteral("conflict")}));
    const QJsonObject conflict = watch.Last(mac, "conflict");
    EXPECT_EQ(Text(conflict, "flag"), QStringLiteral("same_mac"));
    EXPECT_EQ(conflict.value(QStringLiteral("from")).toArray(),
              (QJsonArray{QStringLiteral("127.0.10.1"), QStringLiteral("127.0.10.2")}));
}

TEST_F(WatchCommand, AThousandCamerasAppearingAtOnceAppearOnceEach) {
    Camsim cameras(Cameras(1000, "127.0.10.1"));
    ASSERT_TRUE(cameras.ready());
    Watch watch({QStringLiteral("--for"), QStringLiteral("3000")});
    ASSERT_EQ(watch.Finished(), 0) << watch.Err().toStdString();
    std::set<QString> macs;
    int appeared = 0;
    for (const QJsonObject& event : watch.Events()) {
        if (Text(event, "event") == QStringLiteral("appeared")) {
            ++appeared;
            macs.insert(Text(event, "mac"));
        }
    }
    EXPECT_EQ(appeared, 1000);
    EXPECT_EQ(macs.size(), 1000U);
    EXPECT_EQ(watch.Summary().at(QStringLiteral("events_dropped")), 0);
}

TEST_F(WatchCommand, WhenTheHolderEndsTheNextBindsThePortAndSharesIt) {
    Camsim cameras(Cameras(2, "127.0.10.1"));
    ASSERT_TRUE(cameras.ready());
    Watch holder;
    ASSERT_TRUE(WaitFor([&] { return holder.Events().size() == 2; }));
    Watch follower;
    ASSERT_TRUE(WaitFor([&] { return follower.Events().size() == 2; }));
    EXPECT_TRUE(follower.Err().contains("taking the answers it shares"))
        << follower.Err().toStdString();

    EXPECT_EQ(holder.Stop(SIGTERM), 0);
    // Answers still reach the follower: it holds the port now.
    const QStringList later = Cameras(1, "127.0.20.1");
    Camsim plugged(later);
    ASSERT_TRUE(plugged.ready());
    ASSERT_TRUE(follower.WaitForKinds(MacOf(later, 0), {QStringLiteral("appeared")}));
    const ProgramResult search =
        RunProgram(ProgramPath("velmora-cli"),
                   {QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("lo"),
                    QStringLiteral("--requests"), QStringLiteral("3"), QStringLiteral("--grace-ms"),
                    QStringLiteral("500"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    EXPECT_EQ(OnlyList(search.out, "cameras").size(), 3);
    EXPECT_EQ(follower.Stop(SIGINT), 0);
    for (const QJsonObject& event : follower.Events()) {
        EXPECT_EQ(Text(event, "event"), QStringLiteral("appeared")) << "nothing left meanwhile";
    }
}

TEST_F(WatchCommand, AFloodOfNewMacsFillsTheDirectoryOnceAndAStopStillEndsIt) {
    Camsim flood(
        Cameras(1, "127.0.10.1", {QStringLiteral("--flood-macs"), QStringLiteral("20000")}));
    ASSERT_TRUE(flood.ready()) << flood.startError().toStdString();
    Watch watch({QStringLiteral("--max-cameras"), QStringLiteral("50")});
    ASSERT_TRUE(watch.started());
    const auto kindCount = [&](const char* kind) {
        int count = 0;
        for (const QJsonObject& event : watch.Events()) {
            count += Text(event, "event") == QString::fromLatin1(kind) ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return kindCount("directory_full") > 0; }));
    // Still flooded: the stop is seen between the turns of answers.
    EXPECT_EQ(watch.Stop(SIGINT), 0) << watch.Err().toStdString();
    EXPECT_EQ(kindCount("directory_full"), 1);
    EXPECT_EQ(kindCount("appeared"), 50);
    const auto summary = watch.Summary();
    EXPECT_EQ(summary.at(QStringLiteral("cameras_seen")), 50) << watch.Err().toStdString();
    EXPECT_GT(summary.at(QStringLiteral("cameras_turned_away")), 0);
    EXPECT_EQ(summary.at(QStringLiteral("events_directory_full")), 1);
    for (const QJsonObject& event : watch.Events()) {
        if (Text(event, "event") == QStringLiteral("directory_full")) {
            EXPECT_EQ(event.value(QStringLiteral("max_cameras")).toInt(), 50);
        }
        if (Text(event, "event") == QStringLiteral("conflict")) {
            EXPECT_LE(event.value(QStringLiteral("with")).toArray().size(), 10);
        }
    }
}

// One camera speaks only ONVIF, the other both: one camera each, by MAC,
// with its sources; their Byes when camsim stops make neither leave before
// --left-after of silence.
TEST_F(WatchCommand, OnvifCamerasAppearByMacAndLeaveOnSilenceNotOnTheirBye) {
    const QString port = QStringLiteral("43790");
    const QStringList options =
        Cameras(2, "127.0.10.1",
                {QStringLiteral("--onvif"), QStringLiteral("all"), QStringLiteral("--onvif-only"),
                 QStringLiteral("0"), QStringLiteral("--onvif-port"), port,
                 QStringLiteral("--onvif-user"), QStringLiteral("admin:watch-Secret-7")});
    const QString onvifOnly = MacOf(options, 0);
    const QString both = MacOf(options, 1);
    QTemporaryDir secrets;
    ASSERT_TRUE(secrets.isValid());
    QFile password(secrets.filePath(QStringLiteral("password")));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("watch-Secret-7\n");
    password.close();
    password.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto cameras = std::make_unique<Camsim>(options);
    ASSERT_TRUE(cameras->ready()) << cameras->startError().toStdString();
    Watch watch({QStringLiteral("--onvif-port"), port, QStringLiteral("--no-keyring"),
                 QStringLiteral("--username"), QStringLiteral("admin"),
                 QStringLiteral("--password-file"), password.fileName()});
    ASSERT_TRUE(watch.started());
    const auto sources = [](const QJsonObject& event) {
        return event.value(QStringLiteral("sources")).toArray();
    };
    const QJsonArray onvifOnlySources{QStringLiteral("onvif")};
    const QJsonArray bothSources{QStringLiteral("velmora"), QStringLiteral("onvif")};
    ASSERT_TRUE(watch.WaitForKinds(onvifOnly, {QStringLiteral("appeared")}))
        << watch.Err().toStdString();
    ASSERT_TRUE(watch.WaitForKinds(both, {QStringLiteral("appeared")}));
    const QJsonObject appeared = watch.Last(onvifOnly, "appeared");
    EXPECT_EQ(sources(appeared), onvifOnlySources);
    EXPECT_EQ(Text(appeared, "ip"), QStringLiteral("127.0.10.1"));
    EXPECT_FALSE(Text(appeared, "maker").isEmpty());
    // A search beside it, which ends after rounds of both sources answering.
    const ProgramResult search =
        RunProgram(ProgramPath("velmora-cli"),
                   {QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("lo"),
                    QStringLiteral("--requests"), QStringLiteral("5"), QStringLiteral("--grace-ms"),
                    QStringLiteral("500"), QStringLiteral("--format"), QStringLiteral("json"),
                    QStringLiteral("--onvif-port"), port, QStringLiteral("--no-keyring"),
                    QStringLiteral("--username"), QStringLiteral("admin"),
                    QStringLiteral("--password-file"), password.fileName()});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    EXPECT_EQ(OnlyList(search.out, "cameras").size(), 2);

    QElapsedTimer sinceStop;
    sinceStop.start();
    cameras->Stop(SIGTERM);  // with a Bye of each
    ASSERT_TRUE(
        watch.WaitForKinds(onvifOnly, {QStringLiteral("appeared"), QStringLiteral("left")}));
    ASSERT_TRUE(watch.WaitForKinds(both, {QStringLiteral("appeared"), QStringLiteral("left")}));
    EXPECT_GE(sinceStop.elapsed(), 1000) << "gone at the Bye, not on silence";
    for (const QString& mac : {onvifOnly, both}) {
        EXPECT_GE(watch.Last(mac, "left").value(QStringLiteral("silent_ms")).toInt(), 1500);
    }
    EXPECT_EQ(sources(watch.Last(both, "left")), bothSources);
    EXPECT_EQ(sources(watch.Last(onvifOnly, "left")), onvifOnlySources);
    EXPECT_EQ(watch.Stop(SIGINT), 0) << watch.Err().toStdString();
    const auto summary = watch.Summary();
    EXPECT_GE(summary.at(QStringLiteral("onvif_byes")), 2) << watch.Err().toStdString();
    EXPECT_EQ(summary.at(QStringLiteral("cameras_seen")), 2);
    EXPECT_EQ(summary.at(QStringLiteral("events_changed")), 0);
    EXPECT_FALSE(watch.Err().contains("watch-Secret-7"));
}

TEST_F(WatchCommand, BadOptionsAreBadUsage) {
    struct Case {
        QStringList words;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("--left-after"), QStringLiteral("100"), QStringLiteral("--interval-ms"),
          QStringLiteral("100")},
         "must be longer than"},
        {{QStringLiteral("--format"), QStringLiteral("json")}, "jsonl or table"},
        {{QStringLiteral("--for"), QStringLiteral("0")}, "--for"},
        {{QStringLiteral("--max-cameras"), QStringLiteral("0")}, "--max-cameras"},
        {{QStringLiteral("--forget-after"), QStringLiteral("x")}, "--forget-after"},
        {{QStringLiteral("now")}, "now"},
    };
    for (const Case& c : cases) {
        const ProgramResult cli =
            RunProgram(ProgramPath("velmora-cli"), QStringList{QStringLiteral("watch")} + c.words);
        EXPECT_EQ(cli.exitCode, 2) << c.message;
        EXPECT_TRUE(cli.err.contains(c.message)) << cli.err.toStdString();
        EXPECT_TRUE(cli.out.isEmpty());
    }
}

}  // namespace
}  // namespace velmora::e2e
