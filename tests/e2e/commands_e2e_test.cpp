// velmora-cli's camera commands against simulated cameras: what each camera
// received (its log) and what a new search shows afterwards.
#include <signal.h>

#include <algorithm>
#include <functional>
#include <map>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// A missing key or a value that is no number reads as -1, so it can't pass for an op, a sub_op of
// 0 or a real time. For mode_flags, -1 has every bit set, so a line without that key would look as
// if DHCP and auto IP were both on.
int Number(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key)).toInt(-1);
}

// Lets the test tables hold plain std::string words, with no QStringLiteral around each; the bytes
// are taken as UTF-8.
QStringList Words(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words) {
        list << QString::fromStdString(word);
    }
    return list;
}

// stdout as one document, or a failure that shows what it held.
CommandDocument Document(const ProgramResult& cli) {
    // The checks below are EXPECT because ASSERT can't be used in a function that returns a value.
    // After a parse error the test therefore goes on with whatever was parsed, and tests that
    // index into results check its size first.
    CommandDocument document = ParseCommandDocument(cli.out);
    EXPECT_TRUE(document.error.isEmpty()) << document.error.toStdString() << "\n"
                                          << cli.out.toStdString();
    return document;
}

// Runs one simulator per test and drives the real program against it. A test issues its commands,
// calls Stop(), and only then looks at the log: Received, Applied and CountOp read m_log, which is
// empty until Stop() fills it. Called earlier, they find nothing, and a check that nothing was
// sent would pass without proving anything.
class CameraCommands : public E2eTest {
  protected:
    static constexpr int kCameraCount = 16;

    void SetUp() override {
        E2eTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this test
        // the simulator would still be started for a skipped test.
        if (IsSkipped()) {
            return;
        }
        // The same options go to GeneratedCameras and to the running simulator, so that m_cameras
        // describes the cameras that answer. An option given to one and not the other could make
        // the expected values differ from what the cameras hold. The log path is added for the
        // running simulator alone.
        const QStringList options =
            QStringList{QStringLiteral("--count"), QString::number(kCameraCount),
                        QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300")} +
            m_extraCamsimOptions;
        m_cameras = GeneratedCameras(options);
        // A fatal failure in SetUp keeps the test body from running, which matters because the
        // tests use m_cameras[0] or m_cameras.begin() + 4 without checking the size again.
        ASSERT_EQ(m_cameras.size(), static_cast<std::size_t>(kCameraCount));
        m_logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        m_camsim =
            std::make_unique<Camsim>(options + QStringList{QStringLiteral("--log"), m_logPath});
        ASSERT_TRUE(m_camsim->ready()) << m_camsim->startError().toStdString();
    }

    // Stops the cameras and reads what they received.
    void Stop() {
        // The log is read after the simulator has ended, so lines written up to its shutdown are
        // included. SIGTERM has to end it with exit code 0; a crash would show here even when the
        // commands themselves looked fine.
        const ProgramResult stopped = m_camsim->Stop(SIGTERM);
        EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
        m_log = ReadJsonLines(m_logPath);
    }

    // Builds the command line as the words, then the search options, then one --mac per camera in
    // the order given. Since a later option replaces an earlier one, words that repeat a search
    // option, such as --format or --requests, would lose to SearchOptions() here. Tests that need
    // their own value to win put the line together themselves.
    ProgramResult Command(const QStringList& words, const std::vector<QJsonObject>& cameras) {
        QStringList arguments = words;
        arguments << SearchOptions();
        for (const QJsonObject& camera : cameras) {
            // Nothing but the "mac" key is read, so a test can name a camera that doesn't exist by
            // passing an object with just that key.
            arguments << QStringLiteral("--mac") << Text(camera, "mac");
        }
        return RunProgram(ProgramPath("velmora-cli"), arguments);
    }
    // Three requests 150 ms apart and a 600 ms grace keep searches short on loopback. JSON is
    // needed because Document() parses stdout.
    static QStringList SearchOptions() {
        QStringList arguments;
        arguments << QStringLiteral("--interface") << QStringLiteral("lo")
                  << QStringLiteral("--requests") << QStringLiteral("3")
                  << QStringLiteral("--interval-ms") << QStringLiteral("150")
                  << QStringLiteral("--grace-ms") << QStringLiteral("600")
                  << QStringLiteral("--format") << QStringLiteral("json")
                  << QStringLiteral("--admin");
        return arguments;
    }

    // Cameras whose mode flags pass the test, in camsim's order.
    std::vector<QJsonObject> Cameras(std::size_t count,
                                     const std::function<bool(int flags)>& wanted) const {
        // The flags judged are those the cameras started with: m_cameras isn't updated when a
        // command changes a camera. That also makes the returned objects the reference for what a
        // camera should keep or return to.
        std::vector<QJsonObject> chosen;
        for (const QJsonObject& camera : m_cameras) {
            if (chosen.size() < count && wanted(Number(camera, "mode_flags"))) {
                chosen.push_back(camera);
            }
        }
        // With too few matches the shorter list is still returned, since ASSERT isn't possible in
        // a function with a result.
        EXPECT_EQ(chosen.size(), count) << "the seed gives too few such cameras";
        return chosen;
    }

    // The datagrams one camera received with this op, in order.
    std::vector<QJsonObject> Received(int op, const QString& mac) const {
        // Lines with an "event" key are the simulator's own records, such as "apply", and not
        // datagrams. They are left out so that one request isn't counted twice.
        std::vector<QJsonObject> lines;
        for (const QJsonObject& line : m_log) {
            if (!line.contains(QStringLiteral("event")) && Number(line, "op") == op &&
                Text(line, "mac") == mac) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Finds what a camera did with a request, by the request's name instead of its op. A camera
    // that ignores a request also logs an "apply" line, with the reason under "refused", so a
    // result that isn't empty doesn't by itself mean that a setting changed.
    std::vector<QJsonObject> Applied(const char* request, const QString& mac) const {
        std::vector<QJsonObject> lines;
        for (const QJsonObject& line : m_log) {
            if (Text(line, "event") == QStringLiteral("apply") &&
                Text(line, "request") == QString::fromUtf8(request) && Text(line, "mac") == mac) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Counts over all cameras, where Received() looks at one, so it also catches a request sent to
    // a camera nobody named.
    int CountOp(int op) const {
        int count = 0;
        for (const QJsonObject& line : m_log) {
            // The conditional binds more loosely than && and ==, so this adds 1 when both tests
            // hold and 0 otherwise.
            count += !line.contains(QStringLiteral("event")) && Number(line, "op") == op ? 1 : 0;
        }
        return count;
    }

    // Five requests, 200 ms apart as the window's timer sends them, each with
    // the request's op and subOp and the camera's own bytes carried back.
    void ExpectFiveRepeated(int op, const char* request, const QString& mac) const {
        // Puts the camera's mac into the failure messages. An ASSERT below leaves this helper but
        // not the test, which carries on with its next check.
        SCOPED_TRACE(mac.toStdString());
        const auto received = Received(op, mac);
        // Counts every request with this op in the whole log, so a test may send a camera just one
        // command of this kind. A second one would make it ten.
        ASSERT_EQ(received.size(), 5U);
        for (std::size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(Number(received[i], "sub_op"), 1);
            EXPECT_EQ(Number(received[i], "len"), 235);
            EXPECT_TRUE(received[i].value(QStringLiteral("magic_ok")).toBool());
            if (i > 0) {
                // Measured between arrivals at the camera. Requests seen at 0, 260 and 400 ms give
                // gaps of 260 and 140, both accepted: the late second one shortens the gap after
                // it. The first request has no gap.
                const int gap = Number(received[i], "t_ms") - Number(received[i - 1], "t_ms");
                // The timer keeps its schedule: after a tick late on a loaded
                // machine the next comes on time, so a gap can fall short of
                // 200 ms by that lateness; a burst would show gaps near 0.
                EXPECT_GE(gap, 100) << "request " << i;
                // The upper limit leaves 200 ms for delay but still catches a missed tick or a
                // pause between requests.
                EXPECT_LE(gap, 400) << "request " << i;
            }
        }
        const auto applied = Applied(request, mac);
        // The camera acts on all five copies, not just the first, so each leaves its own "apply"
        // line.
        ASSERT_EQ(applied.size(), 5U);
        for (const QJsonObject& line : applied) {
            EXPECT_TRUE(line.value(QStringLiteral("kept_bytes")).toBool());
            // Whatever its new address, a camera only ever sends from loopback.
            EXPECT_TRUE(Text(line, "answers_from").startsWith(QStringLiteral("127.")));
        }
    }

    // Derived fixtures fill this in their constructors. SetUp() reads it before the test body
    // runs, so setting it in a test would have no effect.
    QStringList m_extraCamsimOptions;
    // Holds the log and the firmware files and removes them when it is destroyed. Members are
    // destroyed in reverse order, so m_camsim, declared later, goes before the directory it logs
    // into.
    QTemporaryDir m_dir;
    QString m_logPath;
    // The cameras as they were at the start, in camsim's order; commands don't change these
    // objects.
    std::vector<QJsonObject> m_cameras;
    std::unique_ptr<Camsim> m_camsim;
    // Filled by Stop().
    std::vector<QJsonObject> m_log;
};

// Bits of mode_flags, to be tested and cleared one at a time. A camera with both has 3 in the low
// bits, and 3 & ~kDhcp leaves 1, which is auto IP alone.
constexpr int kDhcp = 2;
constexpr int kAutoIp = 1;

TEST_F(CameraCommands, DhcpOffKeepsAutoIpAndTheOtherBits) {
    // Both bits have to be set at the start: otherwise clearing DHCP would change nothing, or
    // there would be no auto IP bit to lose.
    const auto cameras =
        Cameras(2, [](int flags) { return (flags & (kDhcp | kAutoIp)) == (kDhcp | kAutoIp); });
    const ProgramResult cli = Command({QStringLiteral("dhcp"), QStringLiteral("off")}, cameras);
    Stop();
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const CommandDocument out = Document(cli);
    for (const QJsonObject& camera : cameras) {
        const QString mac = Text(camera, "mac");
        ExpectFiveRepeated(13, "dhcp", mac);
        EXPECT_EQ(Text(out.resultByMac.at(mac), "status"), QStringLiteral("verified"));
        for (const QJsonObject& request : Received(13, mac)) {
            // Compares the whole number, so higher bits count too: flags that end in binary 11
            // must arrive ending in 01 with the rest unchanged.
            EXPECT_EQ(Number(request, "mode_flags"), Number(camera, "mode_flags") & ~kDhcp);
            // The request carries the camera's other settings along, so a wrong value here would
            // overwrite them although the user asked for DHCP alone.
            for (const char* key : {"ip", "gateway", "netmask", "dns1", "dns2", "version"}) {
                EXPECT_EQ(Text(request, key), Text(camera, key)) << key;
            }
        }
        const auto row = out.cameras.find(mac);
        // Stops before the iterator is used when the camera is missing from the new search.
        ASSERT_NE(row, out.cameras.end());
        EXPECT_EQ(Text(row->second, "dhcp"), QStringLiteral("OFF"));
        EXPECT_EQ(Text(row->second, "auto"), QStringLiteral("ON"));
    }
    // Two cameras times five requests. Received() looks at the named cameras only, so a request to
    // one of the other fourteen shows up just in this total.
    EXPECT_EQ(CountOp(13), 10) << "only the named cameras are asked";
}

// Uses ten cameras: 0 to 2, 3 to 5 and 6 to 8 of the chosen list take one set-ip command each, and
// the tenth gets the address that must be refused. The groups don't overlap because
// ExpectFiveRepeated counts the requests of the whole log. With --continuous the address grows by
// one per --mac; with --static all three get the same.
TEST_F(CameraCommands, SeveralCamerasContinuousOrStaticInTheOrderOfMac) {
    struct Case {
        const char* mode;
        const char* ip;
        bool reversed;         // --mac given against camsim's order
        QStringList expected;  // in the order of --mac
    };
    // set-ip is refused for a camera in DHCP mode, so only cameras with the bit clear will do.
    const auto cameras = Cameras(10, [](int flags) { return (flags & kDhcp) == 0; });
    const Case cases[] = {
        {"--continuous",
         "10.0.0.20",
         false,
         {QStringLiteral("10.0.0.20"), QStringLiteral("10.0.0.21"), QStringLiteral("10.0.0.22")}},
        {"--static",
         "127.0.30.7",
         false,
         {QStringLiteral("127.0.30.7"), QStringLiteral("127.0.30.7"),
          QStringLiteral("127.0.30.7")}},
        {"--continuous",
         "127.0.31.1",
         true,
         {QStringLiteral("127.0.31.1"), QStringLiteral("127.0.31.2"),
          QStringLiteral("127.0.31.3")}},
    };
    std::vector<std::vector<QJsonObject>> named;
    std::vector<ProgramResult> results;
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        // Case c starts at camera 3 * c, so c = 2 takes 6, 7 and 8.
        const auto first = cameras.begin() + static_cast<std::ptrdiff_t>(3 * c);
        std::vector<QJsonObject> three(first, first + 3);
        if (cases[c].reversed) {
            // Names the cameras as 8, 7, 6, which must receive .1, .2 and .3 in that order.
            // Without this case the test couldn't tell the order of --mac from camsim's own.
            std::reverse(three.begin(), three.end());
        }
        // Kept in the order named, since the results and the expected addresses are compared by
        // the same index later.
        named.push_back(three);
        results.push_back(Command({QStringLiteral("set-ip"), QString::fromUtf8(cases[c].mode),
                                   QStringLiteral("--ip"), QString::fromUtf8(cases[c].ip),
                                   QStringLiteral("--gateway"), QStringLiteral("10.0.0.1")},
                                  three));
    }
    // An address that is the network address of the camera's subnet (every
    // mask of these cameras is /25 or wider), as a run past .255 would give:
    // nothing is sent.
    const std::vector<QJsonObject> wrapping(cameras.begin() + 9, cameras.end());
    const ProgramResult wrapped = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("10.0.0.0")}, wrapping);
    Stop();
    EXPECT_EQ(wrapped.exitCode, 1) << wrapped.err.toStdString();
    // The text stops at the slash because the prefix length comes from the camera's own net mask,
    // which this command doesn't set.
    EXPECT_TRUE(wrapped.err.contains("10.0.0.0 is the network address of 10.0.0.0/"))
        << wrapped.err.toStdString();
    // The loop binds to a member of the returned document, which keeps the whole temporary
    // document alive until the loop ends.
    for (const QJsonObject& result : Document(wrapped).results) {
        EXPECT_EQ(Text(result, "status"), QStringLiteral("refused"));
    }
    for (const QJsonObject& camera : wrapping) {
        EXPECT_TRUE(Received(4, Text(camera, "mac")).empty()) << "nothing was sent";
    }
    // Checked after Stop(), since ExpectFiveRepeated needs the log; c picks the same entry in
    // cases, named and results.
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(std::string(cases[c].mode) + (cases[c].reversed ? " reversed" : ""));
        ASSERT_EQ(results[c].exitCode, 0) << results[c].err.toStdString();
        const CommandDocument out = Document(results[c]);
        // Guards the indexing of out.results below.
        ASSERT_EQ(out.results.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) {
            const QJsonObject& camera = named[c][k];
            const QString mac = Text(camera, "mac");
            const QString expected = cases[c].expected[static_cast<qsizetype>(k)];
            const QJsonObject& result = out.results[k];
            EXPECT_EQ(Text(result, "mac"), mac) << "results follow --mac";
            EXPECT_EQ(Text(result, "ip"), expected);
            EXPECT_EQ(Text(result, "status"), QStringLiteral("verified"));
            ExpectFiveRepeated(4, "ip_change", mac);
            for (const QJsonObject& request : Received(4, mac)) {
                // The wanted address travels as "new_ip", while "ip" still holds the one the
                // camera had when the request was made.
                EXPECT_EQ(Text(request, "new_ip"), expected);
                EXPECT_EQ(Text(request, "ip"), Text(camera, "ip")) << "names the camera";
                EXPECT_EQ(Text(request, "gateway"), QStringLiteral("10.0.0.1"));
                // With several cameras each keeps its own net mask and DNS.
                for (const char* key : {"netmask", "dns1", "dns2"}) {
                    EXPECT_EQ(Text(request, key), Text(camera, key)) << key;
                }
            }
            // The new search lists the camera with its new address.
            const auto row = out.cameras.find(mac);
            ASSERT_NE(row, out.cameras.end());
            EXPECT_EQ(Text(row->second, "ip"), expected);
            EXPECT_EQ(Text(row->second, "gateway"), QStringLiteral("10.0.0.1"));
        }
    }
}

// Runs two commands on one camera, the second undoing the first. Both end up in one log, where op
// 4 for the address change and op 16 for the factory set keep them apart.
TEST_F(CameraCommands, OneCameraGetsTheWholeSetupAndFactoryResetTakesItBack) {
    const auto cameras = Cameras(1, [](int flags) { return (flags & kDhcp) == 0; });
    const QString mac = Text(cameras[0], "mac");
    // With a single camera the net mask and both DNS servers can be set as well. Every value is
    // given here, so a field that was swapped or left out shows up in the request.
    const ProgramResult setIp = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.40.9"),
         QStringLiteral("--gateway"), QStringLiteral("127.0.40.1"), QStringLiteral("--netmask"),
         QStringLiteral("255.255.0.0"), QStringLiteral("--dns1"), QStringLiteral("127.0.0.53"),
         QStringLiteral("--dns2"), QStringLiteral("127.0.0.54")},
        cameras);
    // Has to follow the set-ip: a reset of an unchanged camera would pass the comparison at the
    // end without having restored anything.
    const ProgramResult reset = Command({QStringLiteral("factory-reset")}, cameras);
    Stop();

    ASSERT_EQ(setIp.exitCode, 0) << setIp.err.toStdString();
    const CommandDocument changed = Document(setIp);
    ASSERT_EQ(changed.results.size(), 1U);
    EXPECT_EQ(Text(changed.results[0], "mac"), mac);
    EXPECT_EQ(Text(changed.results[0], "ip"), QStringLiteral("127.0.40.9"));
    EXPECT_EQ(Text(changed.results[0], "status"), QStringLiteral("verified"));
    ExpectFiveRepeated(4, "ip_change", mac);
    // Keys as the simulator logs them. "ip" is still the address from before the change.
    const std::map<QString, QString> setup = {
        {QStringLiteral("ip"), Text(cameras[0], "ip")},
        {QStringLiteral("new_ip"), QStringLiteral("127.0.40.9")},
        {QStringLiteral("gateway"), QStringLiteral("127.0.40.1")},
        {QStringLiteral("netmask"), QStringLiteral("255.255.0.0")},
        {QStringLiteral("dns1"), QStringLiteral("127.0.0.53")},
        {QStringLiteral("dns2"), QStringLiteral("127.0.0.54")}};
    // All five copies are checked, since a later one with other values would overwrite the first.
    for (const QJsonObject& request : Received(4, mac)) {
        for (const auto& [key, value] : setup) {
            EXPECT_EQ(request.value(key).toString(), value) << key.toStdString();
        }
    }
    const QJsonObject listed = changed.cameras.at(mac);
    EXPECT_EQ(Text(listed, "ip"), QStringLiteral("127.0.40.9"));
    EXPECT_EQ(Text(listed, "netmask"), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(Text(listed, "dns2"), QStringLiteral("127.0.0.54"));

    // The factory set goes out once, and the camera is back to how it started.
    ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    ASSERT_EQ(Received(16, mac).size(), 1U);
    // The five-fold requests carry sub_op 1, this one 0. A missing key would read as -1, so the 0
    // was really in the log.
    EXPECT_EQ(Number(Received(16, mac)[0], "sub_op"), 0) << "its own subOp kept";
    const CommandDocument resetOut = Document(reset);
    EXPECT_EQ(Text(resetOut.resultByMac.at(mac), "status"), QStringLiteral("verified"));
    const QJsonObject restored = resetOut.cameras.at(mac);
    // Compared with the values from before the set-ip.
    for (const char* key : {"ip", "gateway", "netmask", "dns1", "dns2"}) {
        EXPECT_EQ(Text(restored, key), Text(cameras[0], key)) << key;
    }
}

// Every command's rows carry the flags the window shows, judged by the subnets
// of the interface it searched on: here only lo, 127.0.0.0/8.
TEST_F(CameraCommands, OnlyTheCameraMovedOutOfEverySubnetIsFlaggedInEveryCommandsRows) {
    const auto cameras = Cameras(1, [](int flags) { return (flags & kDhcp) == 0; });
    const QString moved = Text(cameras[0], "mac");
    const ProgramResult setIp =
        Command({QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("10.1.2.3"),
                 QStringLiteral("--gateway"), QStringLiteral("10.1.2.1"),
                 QStringLiteral("--netmask"), QStringLiteral("255.255.255.0")},
                cameras);
    // Runs after the set-ip so that the camera has already moved, and shows that a plain search
    // flags it just as the rows after a command do.
    const ProgramResult search = RunProgram(
        ProgramPath("velmora-cli"), QStringList{QStringLiteral("search")} + SearchOptions());
    Stop();

    // A row without "flags", or with an empty list, gives an empty array and so counts as not
    // flagged.
    const auto otherSubnet = [](const QJsonObject& row) {
        return row.value(QStringLiteral("flags"))
            .toArray()
            .contains(QJsonValue(QStringLiteral("other_subnet")));
    };
    ASSERT_EQ(setIp.exitCode, 0) << setIp.err.toStdString();
    const CommandDocument changed = Document(setIp);
    EXPECT_EQ(Text(changed.resultByMac.at(moved), "status"), QStringLiteral("verified"));
    // The document lists all cameras that answered the new search, not just the one named by
    // --mac.
    ASSERT_EQ(changed.cameras.size(), static_cast<std::size_t>(kCameraCount));
    for (const auto& [mac, row] : changed.cameras) {
        // Compares two truths, so it fails both when the moved camera has no flag and when another
        // camera has one.
        EXPECT_EQ(otherSubnet(row), mac == moved) << "set-ip: " << mac.toStdString();
    }

    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray rows = OnlyList(search.out, "cameras");
    ASSERT_EQ(rows.size(), kCameraCount);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        EXPECT_EQ(otherSubnet(row), Text(row, "mac") == moved)
            << "search: " << Text(row, "mac").toStdString();
        if (Text(row, "mac") == moved) {
            EXPECT_EQ(Text(row, "ip"), QStringLiteral("10.1.2.3"));
        }
    }
}

TEST_F(CameraCommands, RebootGoesOutOnceAndTheCameraComesBackFromZero) {
    // Any flags will do, since a reboot doesn't depend on the DHCP mode as set-ip does.
    const auto cameras = Cameras(2, [](int) { return true; });
    const ProgramResult cli = Command({QStringLiteral("reboot")}, cameras);
    Stop();
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const CommandDocument out = Document(cli);
    for (const QJsonObject& camera : cameras) {
        const QString mac = Text(camera, "mac");
        // Sent once, unlike the address and DHCP requests that go out five times.
        ASSERT_EQ(Received(8, mac).size(), 1U);
        EXPECT_EQ(Text(out.resultByMac.at(mac), "status"), QStringLiteral("verified"));
        const auto applied = Applied("reboot", mac);
        ASSERT_EQ(applied.size(), 1U);
        EXPECT_TRUE(applied[0].value(QStringLiteral("kept_bytes")).toBool());
        // Counting from 0 again since it came back: an empty cell for 0, or a
        // few seconds on a slow machine.
        const QString runTime = Text(out.cameras.at(mac), "run_time");
        // The prefix ends before the last digit of the seconds, so 0 to 9 s pass: "00:00:07" is
        // accepted, "00:00:12" is not. A camera that had kept its old, longer run time would fail.
        EXPECT_TRUE(runTime.isEmpty() || runTime.startsWith(QStringLiteral("0 Day ( 00:00:0")))
            << runTime.toStdString();
    }
    // The two restarted cameras have to be back in the new search along with the fourteen others.
    EXPECT_EQ(out.cameraCount, static_cast<std::size_t>(kCameraCount));
}

// Four commands that must be turned down for different reasons. They share one simulator, and the
// op counts at the end cover them all, so a new command here must also be one that sends no
// request.
TEST_F(CameraCommands, RefusalsSendNothing) {
    const auto inDhcp = Cameras(1, [](int flags) { return (flags & kDhcp) != 0; });
    const ProgramResult dhcpOn = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.60.1")}, inDhcp);
    const auto two = Cameras(2, [](int flags) { return (flags & kDhcp) == 0; });
    // Two cameras and one address, with neither --continuous nor --static: the command can't tell
    // what is meant. That is wrong usage and exits 2, where a refusal because of a camera's state
    // exits 1.
    const ProgramResult noMode = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.60.1")}, two);
    const QString missing1 = QStringLiteral("02:00:00:00:00:99");
    const QString missing2 = QStringLiteral("02:00:00:00:00:98");
    // A camera that does answer stands between two that don't. It shows that the answering one is
    // refused as well, and that the report doesn't stop at the first missing mac.
    const std::vector<QJsonObject> named = {QJsonObject{{QStringLiteral("mac"), missing1}},
                                            m_cameras[0],
                                            QJsonObject{{QStringLiteral("mac"), missing2}}};
    const ProgramResult unknown = Command({QStringLiteral("reboot")}, named);
    // SearchOptions() already asks for JSON, and the later --format wins. Command() would put the
    // JSON one last, so this line is put together by hand.
    QStringList csvArguments = QStringList{QStringLiteral("reboot")} + SearchOptions() +
                               QStringList{QStringLiteral("--format"), QStringLiteral("csv")};
    for (const QJsonObject& camera : named) {
        csvArguments << QStringLiteral("--mac") << Text(camera, "mac");
    }
    const ProgramResult unknownCsv = RunProgram(ProgramPath("velmora-cli"), csvArguments);
    Stop();
    EXPECT_EQ(dhcpOn.exitCode, 1);
    EXPECT_TRUE(dhcpOn.err.contains("Please Change DHCP Mode OFF")) << dhcpOn.err.toStdString();
    EXPECT_EQ(Text(Document(dhcpOn).results.at(0), "status"), QStringLiteral("refused"));
    EXPECT_EQ(noMode.exitCode, 2);
    // A camera that did not answer refuses the whole command, and every
    // missing one is named.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(missing1.toLatin1())) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(missing2.toLatin1())) << unknown.err.toStdString();
    const CommandDocument refused = Document(unknown);
    ASSERT_EQ(refused.results.size(), 3U);
    // Includes m_cameras[0], which answered the search but isn't rebooted while others are
    // missing.
    for (const QJsonObject& result : refused.results) {
        EXPECT_EQ(Text(result, "status"), QStringLiteral("refused"));
    }
    // As CSV, stdout is the results table alone, one line per --mac in order.
    EXPECT_EQ(unknownCsv.exitCode, 1);
    // trimmed() drops the newline at the end, which would otherwise give split() an empty fifth
    // entry. What remains is the header and three rows.
    const QList<QByteArray> lines = unknownCsv.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << unknownCsv.out.toStdString();
    EXPECT_EQ(lines[0], "mac,ip,status,detail,interface");
    for (qsizetype k = 1; k < 4; ++k) {
        const QByteArray mac = Text(named[static_cast<std::size_t>(k - 1)], "mac").toLatin1() + ",";
        EXPECT_TRUE(lines[k].startsWith(mac)) << lines[k].toStdString();
        EXPECT_TRUE(lines[k].contains(",refused,")) << lines[k].toStdString();
    }
    // Neither set-ip (op 4) nor reboot (op 8) reached a camera, whether named or not.
    EXPECT_EQ(CountOp(4), 0);
    EXPECT_EQ(CountOp(8), 0);
}

TEST_F(CameraCommands, SetIpRefusesAnAddressNoCameraMayHave) {
    // DHCP is off, so a refusal has to come from the address and not from the mode.
    const auto one = Cameras(1, [](int flags) { return (flags & kDhcp) == 0; });
    struct Case {
        const char* ip;
        const char* reason;
    };
    const Case cases[] = {
        {"239.255.255.250", "239.255.255.250 is a multicast address"},
        {"127.0.0.1", "127.0.0.1 is an address of this PC"},
        {"0.0.0.0", "0.0.0.0 is in 0.0.0.0/8"},
        {"255.255.255.255", "255.255.255.255 is the broadcast address of every network"},
    };
    std::vector<ProgramResult> results;
    // All commands run before Stop(), as the cameras have to answer the search.
    for (const Case& c : cases) {
        results.push_back(Command(
            {QStringLiteral("set-ip"), QStringLiteral("--ip"), QString::fromLatin1(c.ip)}, one));
    }
    Stop();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].ip);
        EXPECT_EQ(results[k].exitCode, 1) << results[k].err.toStdString();
        // Exit code 1 and "refused" would fit other causes too; the text ties the refusal to this
        // address.
        EXPECT_TRUE(results[k].err.contains(cases[k].reason)) << results[k].err.toStdString();
        const CommandDocument document = Document(results[k]);
        ASSERT_EQ(document.results.size(), 1U);
        EXPECT_EQ(Text(document.results[0], "status"), QStringLiteral("refused"));
    }
    EXPECT_EQ(CountOp(4), 0) << "no IP change reached a camera";
}

// Each case has one fault, and the program must find it before it touches the network. The empty
// log at the end is the proof, so nothing in this test may run a valid search or command.
TEST_F(CameraCommands, BadUsageExitsTwoBeforeAnythingIsSent) {
    const std::string mac = Text(m_cameras[0], "mac").toStdString();
    const QString firmwarePath = m_dir.filePath(QStringLiteral("fw.bin"));
    const std::string firmware = firmwarePath.toStdString();
    // Never created, for the case where the firmware file is missing.
    const std::string none = m_dir.filePath(QStringLiteral("none.bin")).toStdString();
    {
        // The update cases need a file that exists, or they could fail because of the file instead
        // of the option under test. The block closes it, and so writes it out, before the program
        // runs.
        QFile file(firmwarePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    struct Case {
        std::vector<std::string> words;
        const char* says;  // what stderr must name
    };
    // Numbers sit just outside their range where one is stated: 1001 for 1 to 1000, 65536 for 1 to
    // 65535. 2147483648 is one more than a 32-bit int can hold. The others are a value that is no
    // number, stray words, unknown options and a missing file.
    const Case cases[] = {
        {{"reboot", "--requests", "0"}, "--requests"},
        {{"reboot", "--requests", "1001"}, "1 to 1000"},
        {{"dhcp", "on", "--interval-ms", "60001"}, "--interval-ms"},
        {{"auto-ip", "off", "--grace-ms", "600001"}, "0 to 600000"},
        {{"factory-reset", "--back-within-ms", "86400001"}, "1 to 86400000"},
        {{"reboot", "--back-within-ms", "0"}, "--back-within-ms"},
        {{"update", "--file", firmware, "--connect-timeout-ms", "2147483648"},
         "--connect-timeout-ms"},
        {{"update", "--file", firmware, "--stall-timeout-ms", "-1"}, "--stall-timeout-ms"},
        {{"update", "--file", firmware, "--progress-port", "65536"}, "1 to 65535"},
        {{"update", "--file", none}, "none.bin"},
        {{"set-ip", "--ip", "127.0.0.5", "--interval-ms", "x"}, "--interval-ms"},
        {{"reboot", "now"}, "now"},
        {{"dhcp", "on", "again"}, "again"},
        {{"dhcp", "maybe"}, "on or off"},
        {{"factory-reset", "--bogus"}, "bogus"},
        {{"set-ip", "--ip", "127.0.0.5", "--colour", "red"}, "colour"},
        {{"update", "--file", firmware, "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        // The command name has to stay first, so the line is split after it. For the first case
        // that gives reboot, the search options with --requests 3, then --requests 0 and the mac;
        // the 0 comes later and is the value judged.
        const QStringList words = Words(c.words);
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        // After the good search options, so that the bad value is the one taken.
        const ProgramResult cli =
            RunProgram(ProgramPath("velmora-cli"),
                       words.mid(0, 1) + SearchOptions() + words.mid(1) + Words({"--mac", mac}));
        EXPECT_EQ(cli.exitCode, 2) << cli.err.toStdString();
        // Wrong usage prints no document, whereas a command refused with exit code 1 still lists
        // its cameras on stdout.
        EXPECT_TRUE(cli.out.isEmpty()) << cli.out.toStdString();
        // Makes sure that the intended fault was found, since any usage error exits with 2.
        EXPECT_TRUE(cli.err.contains(c.says)) << cli.err.toStdString();
    }
    // search takes no --mac and no stray word either.
    for (const QStringList& words : {Words({"search", "now"}), Words({"search", "--mac", mac}),
                                     Words({"search", "--requests", "1001"})}) {
        EXPECT_EQ(RunProgram(ProgramPath("velmora-cli"), words).exitCode, 2)
            << words.join(QLatin1Char(' ')).toStdString();
    }
    // Help goes to stdout and exits 0, and states the exit codes.
    for (const char* command :
         {"search", "set-ip", "dhcp", "auto-ip", "reboot", "factory-reset", "update"}) {
        const ProgramResult help =
            RunProgram(ProgramPath("velmora-cli"), Words({command, "--help"}));
        EXPECT_EQ(help.exitCode, 0) << command;
        // The usage line must name the command that was asked about, so general help text wouldn't
        // pass.
        const QByteArray usage = QByteArray("usage: velmora-cli ") + command + " [options]";
        EXPECT_TRUE(help.out.startsWith(usage)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("Exit status")) << command;
    }
    // Has to come before the check: m_log is empty until Stop() reads the file, so the check would
    // otherwise pass whatever was sent.
    Stop();
    EXPECT_TRUE(m_log.empty()) << "not even a search went out";
}

// First gives two cameras the same address, which --static allows, then tries to update them. An
// update aimed at an address that two cameras share could reach the wrong one.
TEST_F(CameraCommands, UpdateIsRefusedWhenTwoCamerasShowOneAddress) {
    const auto two = Cameras(2, [](int flags) { return (flags & kDhcp) == 0; });
    const ProgramResult same = Command({QStringLiteral("set-ip"), QStringLiteral("--static"),
                                        QStringLiteral("--ip"), QStringLiteral("127.0.70.7")},
                                       two);
    // The rest depends on this: if the addresses still differed, the updates would have no reason
    // to be refused.
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    const QString firmware = m_dir.filePath(QStringLiteral("fw.bin"));
    {
        // Closed at the end of the block, so the whole file is on disk before the program opens
        // it.
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100'000, 'x'));
    }
    // Naming only one of them, or both: the table as a whole is checked.
    const std::vector<std::vector<QJsonObject>> namings = {{two[0]}, two};
    std::vector<ProgramResult> updates;
    // The first update names one camera and the second both, so they must report one and two
    // refused results.
    for (const auto& named : namings) {
        updates.push_back(Command({QStringLiteral("update"), QStringLiteral("--file"), firmware,
                                   QStringLiteral("--progress-timeout-ms"), QStringLiteral("2000")},
                                  named));
    }
    Stop();
    for (std::size_t n = 0; n < namings.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(updates[n].exitCode, 1) << updates[n].err.toStdString();
        EXPECT_TRUE(updates[n].err.contains("Please Check Same IP or MAC"))
            << updates[n].err.toStdString();
        const CommandDocument out = Document(updates[n]);
        ASSERT_EQ(out.results.size(), namings[n].size());
        for (const QJsonObject& result : out.results) {
            EXPECT_EQ(Text(result, "status"), QStringLiteral("refused"));
        }
    }
    // An upload is logged as an event and not as a datagram, so CountOp() can't see it and the log
    // is searched here.
    for (const QJsonObject& line : m_log) {
        EXPECT_NE(Text(line, "event"), QStringLiteral("upload")) << "nothing was uploaded";
    }
    EXPECT_EQ(CountOp(15), 0) << "no update notice";
    EXPECT_EQ(CountOp(8), 0) << "no reboot";
}

// Every fourth camera takes every configuration request and changes nothing.
class IgnoringCameras : public CameraCommands {
  protected:
    // Set in the constructor, because the inherited SetUp() passes the options to the simulator
    // before the test body starts.
    IgnoringCameras() {
        m_extraCamsimOptions = {QStringLiteral("--ignore-requests-every"), QStringLiteral("4")};
    }
};

TEST_F(IgnoringCameras, ACameraThatIgnoresTheRequestIsNotVerified) {
    // Cameras 0 to 3 of camsim's order; camera 3 ignores.
    const std::vector<QJsonObject> four(m_cameras.begin(), m_cameras.begin() + 4);
    // The rest of the test relies on index 3 being the camera that ignores; this stops it if the
    // simulator's choice ever changes.
    ASSERT_TRUE(four[3].value(QStringLiteral("ignores_requests")).toBool());
    // Read once for all cases: this camera changes nothing, so its starting flags hold for the
    // whole test.
    const int ignoringFlags = Number(four[3], "mode_flags");
    struct Case {
        QStringList words;
        const char* request;  // as camsim logs it
        const char* status;   // of the ignoring camera
    };
    // Each asks the ignoring camera for the flag it does not have.
    const Case cases[] = {
        {{QStringLiteral("dhcp"),
          (ignoringFlags & kDhcp) != 0 ? QStringLiteral("off") : QStringLiteral("on")},
         "dhcp",
         "not verified"},
        {{QStringLiteral("auto-ip"),
          (ignoringFlags & kAutoIp) != 0 ? QStringLiteral("off") : QStringLiteral("on")},
         "auto_ip",
         "not verified"},
        // It answers all along with its old run time: back, but not restarted.
        // The others prove their restart only once they say 1 s (0 proves
        // nothing), so the wait leaves room for a slow machine.
        {{QStringLiteral("reboot"), QStringLiteral("--back-within-ms"), QStringLiteral("5000")},
         "reboot",
         "not verified"},
    };
    // The three commands run one after another on the same four cameras. Their log lines are told
    // apart by the request's name.
    std::vector<ProgramResult> results;
    for (const Case& c : cases) {
        results.push_back(Command(c.words, four));
    }
    Stop();
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].words.join(QLatin1Char(' ')).toStdString());
        // One camera that isn't verified is enough for exit code 1, although the other three are.
        EXPECT_EQ(results[c].exitCode, 1) << results[c].err.toStdString();
        const CommandDocument out = Document(results[c]);
        ASSERT_EQ(out.results.size(), 4U);
        for (std::size_t k = 0; k < 4; ++k) {
            // Only index 3 may fail. The detail is printed with the index because the status alone
            // doesn't say what the program saw.
            EXPECT_EQ(Text(out.results[k], "status"),
                      QString::fromUtf8(k == 3 ? cases[c].status : "verified"))
                << k << ": " << Text(out.results[k], "detail").toStdString();
        }
        EXPECT_FALSE(Text(out.results[3], "detail").isEmpty()) << "says what it saw instead";
        // The request did reach the camera: it is the camera that ignored it.
        const auto applied = Applied(cases[c].request, Text(four[3], "mac"));
        // Guards applied[0]. How often the request was repeated doesn't matter here.
        ASSERT_FALSE(applied.empty());
        EXPECT_EQ(Text(applied[0], "refused"), QStringLiteral("ignores_requests"));
    }
}

// Camera 0 ignores a factory set, camera 1 answers without a run time.
class EvidenceCameras : public CameraCommands {
  protected:
    // The numbers are positions in camsim's order, the same as the indexes into m_cameras used by
    // the test.
    EvidenceCameras() {
        m_extraCamsimOptions = {QStringLiteral("--ignore-factory"), QStringLiteral("0"),
                                QStringLiteral("--no-run-time"), QStringLiteral("1")};
    }
};

// Only a restart proves a reboot or a factory set: answering again is not
// enough, and an answer without a run time shows no restart.
TEST_F(EvidenceCameras, RestartsAreProvenByTheRunTimeOnly) {
    // Camera 2 behaves normally and shows that the same command does succeed when the evidence is
    // there.
    const std::vector<QJsonObject> three(m_cameras.begin(), m_cameras.begin() + 3);
    // Both lists run parallel to the cameras: entry k belongs to three[k].
    struct Case {
        QStringList words;
        std::vector<QString> statuses;
        std::vector<QString> details;  // how each detail starts
    };
    const QString kNotVerified = QStringLiteral("not verified");
    const QString kVerified = QStringLiteral("verified");
    // Camera 0 ignores the factory set but not a reboot, so it fails the first case and passes the
    // second. Camera 1 fails both, since its answers hold no run time that could show a restart.
    const Case cases[] = {
        {{QStringLiteral("factory-reset"), QStringLiteral("--back-within-ms"),
          QStringLiteral("4000")},
         {kNotVerified, kNotVerified, kVerified},
         {QStringLiteral("did not restart: still answers with run time "),
          QStringLiteral("restart not shown"), QStringLiteral("restarted: run time ")}},
        {{QStringLiteral("reboot"), QStringLiteral("--back-within-ms"), QStringLiteral("4000")},
         {kVerified, kNotVerified, kVerified},
         {QStringLiteral("restarted: run time "), QStringLiteral("restart not shown"),
          QStringLiteral("restarted: run time ")}},
    };
    std::vector<ProgramResult> results;
    for (const Case& c : cases) {
        results.push_back(Command(c.words, three));
    }
    Stop();
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].words.join(QLatin1Char(' ')).toStdString());
        // Both cases contain a camera that isn't verified, so neither may exit with 0.
        EXPECT_EQ(results[c].exitCode, 1) << results[c].err.toStdString();
        const CommandDocument out = Document(results[c]);
        ASSERT_EQ(out.results.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) {
            const QString detail = Text(out.results[k], "detail");
            EXPECT_EQ(Text(out.results[k], "status"), cases[c].statuses[k]) << k;
            // Compares just the beginning, as the run time that follows differs from run to run.
            EXPECT_TRUE(detail.startsWith(cases[c].details[k]))
                << k << ": " << detail.toStdString();
        }
    }
    // The request did arrive, once, and the camera turned it down. Without this, a request that
    // was never sent would give the same "not verified".
    const auto ignored = Applied("factory_set", Text(three[0], "mac"));
    ASSERT_EQ(ignored.size(), 1U);
    EXPECT_EQ(Text(ignored[0], "refused"), QStringLiteral("ignores_factory_set"));
}

// Camera 0 never answers after a reboot: the command would wait its whole time.
class SilentCameras : public CameraCommands {
  protected:
    // Position 0 in camsim's order, the camera that the test reboots.
    SilentCameras() {
        m_extraCamsimOptions = {QStringLiteral("--never-back"), QStringLiteral("0")};
    }
};

// A signal while a command waits for its cameras: the document is printed with
// the camera cancelled, and the exit code says which signal it was.
TEST_F(SilentCameras, ASignalEndsTheWaitWithTheDocument) {
    const std::vector<QJsonObject> one(m_cameras.begin(), m_cameras.begin() + 1);
    // The wait of 60 s is far longer than the 20 s the test allows for the exit below, so an exit
    // in time shows that the signal ended it and not the timeout.
    QStringList arguments = {QStringLiteral("reboot"), QStringLiteral("--back-within-ms"),
                             QStringLiteral("60000")};
    arguments << SearchOptions() << QStringLiteral("--mac") << Text(one[0], "mac");
    // Started directly, because the test has to send a signal while the program is still running.
    QProcess cli;
    cli.start(ProgramPath("velmora-cli"), arguments);
    ASSERT_TRUE(cli.waitForStarted());
    // The reboot went out: the camera took it.
    ASSERT_TRUE(WaitFor([&] {
        // Reads the file afresh on each try, since the simulator is still writing it and m_log
        // isn't filled yet. Waiting for this line matters: a signal sent sooner could hit the
        // search before the reboot, and no request would have gone out.
        for (const QJsonObject& line : ReadJsonLines(m_logPath)) {
            if (Text(line, "event") == QStringLiteral("apply") &&
                Text(line, "request") == QStringLiteral("reboot")) {
                return true;
            }
        }
        return false;
    }));
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    Stop();
    // The program must catch the signal and exit by itself; being killed by it would count as a
    // crash exit and leave no document.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // The shell's convention for a signal, 128 plus its number: SIGINT is 2, which makes 130.
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().toStdString();
    // Wraps the output in a ProgramResult so that the usual parser can be used; its stderr stays
    // empty, as Document() reads only stdout.
    const CommandDocument out =
        Document(ProgramResult{cli.exitCode(), false, cli.readAllStandardOutput(), {}});
    ASSERT_EQ(out.results.size(), 1U);
    EXPECT_EQ(Text(out.results[0], "status"), QStringLiteral("cancelled"));
    // Being cancelled must not make the program send the reboot again on its way out.
    EXPECT_EQ(Received(8, Text(one[0], "mac")).size(), 1U) << "the request went out once";
}

}  // namespace
}  // namespace velmora::e2e
