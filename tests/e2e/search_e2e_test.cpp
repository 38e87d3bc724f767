// velmora-cli search against simulated cameras: what is listed, what is sent back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "e2e_fixture.h"
#include "protocol/unique_fd.h"

namespace velmora::e2e {
namespace {

// Runs the search command of velmora-cli as a separate program, mostly against simulated cameras
// on the loopback interface, and checks it from both ends: the JSON rows it prints and the packets
// the cameras log. A camera test builds its options, passes them to Run, and gets a SearchRun that
// holds the generated cameras, the command's result and the cameras' stats and log. Expected
// values are worked out from the generated cameras by the helper functions, joined to rows by MAC.
// The simulator must be stopped before its stats and log are read. Two further tests need no
// cameras, because they expect the command to fail.
constexpr int kCameraCount = 50;

// Three requests 150 ms apart, then 600 ms of grace for late answers. The three requests are what
// the tests count on when they expect 3 searches or 3 * kCameraCount answers. --admin must stay,
// because ExpectTypedValues looks for auto_ip_on, which is hidden without it.
QStringList QuickSearch() {
    return {QStringLiteral("search"), QStringLiteral("--interface"),
            QStringLiteral("lo"),     QStringLiteral("--requests"),
            QStringLiteral("3"),      QStringLiteral("--interval-ms"),
            QStringLiteral("150"),    QStringLiteral("--grace-ms"),
            QStringLiteral("600"),    QStringLiteral("--format"),
            QStringLiteral("json"),   QStringLiteral("--admin")};
}

// Everything one search against a fresh set of cameras left behind.
struct SearchRun {
    std::vector<QJsonObject> cameras;  // as generated, in camsim's order
    ProgramResult cli;
    QJsonArray rows;
    ProgramResult camsim;
    QJsonObject camsimStats;
    std::vector<QJsonObject> log;  // what the cameras received
    // From the cameras' start to the search's end, in whole seconds rounded up:
    // how far their run times may have counted on.
    std::int64_t secondsRunning = 0;

    // Picks the logged packets with this op code, in log order. A line without an op reads as 0,
    // so it never mixes with the 14 (search) and 3 (acknowledgement) asked for below.
    std::vector<QJsonObject> received(int op) const {
        std::vector<QJsonObject> lines;
        for (const QJsonObject& line : log) {
            if (line.value(QStringLiteral("op")).toInt() == op) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// The temporary directory belongs to the test's fixture object, so a log lasts until the test ends
// and is not shared between tests.
class SearchAgainstCameras : public E2eTest {
  protected:
    SearchRun Run(const QStringList& cameraOptions,
                  const QStringList& searchArguments = QuickSearch()) {
        SearchRun run;
        const QString logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        // The same options go to the generator and to the simulator below, which is what makes the
        // expected cameras match the ones that answer. --log is added for the simulator alone.
        run.cameras = GeneratedCameras(cameraOptions);
        // Taken before the simulator starts, so the measured span covers the whole time a run time
        // can have counted. Starting the clock later could make the upper limit in the list test
        // too tight.
        const auto started = std::chrono::steady_clock::now();
        Camsim camsim(cameraOptions + QStringList{QStringLiteral("--log"), logPath});
        if (!camsim.ready()) {
            // ADD_FAILURE rather than an ASSERT, since gtest's fatal assertions work only in
            // functions that return void. The caller gets a mostly empty run and stops at its own
            // ASSERTs.
            ADD_FAILURE() << camsim.startError().toStdString();
            return run;
        }
        run.cli = RunProgram(ProgramPath("velmora-cli"), searchArguments);
        // Rounded up so that a partly elapsed second still counts: 2.1 seconds become 3. The clock
        // is read before the simulator is stopped, so the time to shut it down is left out.
        run.secondsRunning =
            std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                .count();
        run.rows = OnlyList(run.cli.out, "cameras");
        // Stopping comes first: the stats are taken from the result of the finished process, and
        // the log is read only once nothing more is being written to it.
        run.camsim = camsim.Stop(SIGTERM);
        run.camsimStats = Camsim::StatsOf(run.camsim);
        run.log = ReadJsonLines(logPath);
        return run;
    }

    QTemporaryDir m_dir;
};

// The row texts the table must show for a camera, worked out here from its raw
// values; the run time, which counts on, apart.
std::map<QString, QString> ExpectedTexts(const QJsonObject& camera) {
    const auto number = [&](const char* key) {
        // Read as a double because toInt() gives its default for a number beyond the int range,
        // while a double holds each 32-bit unsigned value exactly.
        return static_cast<std::uint32_t>(camera.value(QString::fromUtf8(key)).toDouble());
    };
    char fw[16];
    // The camera gives its version as decimal text and the table shows it in lower-case hex
    // without a prefix: "26" becomes "1a". stol throws on text that does not start with a number,
    // which fails the test.
    std::snprintf(fw, sizeof fw, "%x",
                  static_cast<unsigned>(std::stol(Text(camera, "version").toStdString())));
    // Bit 0 is the Auto IP flag and bit 1 the DHCP flag, so a value of 2 gives auto OFF and dhcp
    // ON.
    const std::uint32_t flags = number("mode_flags");
    const auto onOff = [](bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); };
    return {
        {QStringLiteral("fw"), QString::fromLatin1(fw)},
        {QStringLiteral("mac"), Text(camera, "mac")},
        {QStringLiteral("ip"), Text(camera, "ip")},
        {QStringLiteral("gateway"), Text(camera, "gateway")},
        {QStringLiteral("netmask"), Text(camera, "netmask")},
        {QStringLiteral("dns1"), Text(camera, "dns1")},
        {QStringLiteral("dns2"), Text(camera, "dns2")},
        {QStringLiteral("http"), QString::number(number("http_port"))},
        {QStringLiteral("rtsp"), QString::number(number("rtsp_port"))},
        {QStringLiteral("update"), QStringLiteral("Ready")},
        {QStringLiteral("auto"), onOff((flags & 1) != 0)},
        {QStringLiteral("dhcp"), onOff((flags & 2) != 0)},
    };
}

// The seconds a Run Time cell shows in exactly the table's format; 0 for an
// empty cell, nothing for any other text.
std::optional<std::uint32_t> RunTimeSeconds(const QString& text) {
    if (text.isEmpty()) {
        return 0U;
    }
    unsigned days = 0, hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(text.toLatin1().constData(), "%u Day ( %u:%u:%u", &days, &hours, &minutes,
                    &seconds) != 4) {
        return std::nullopt;
    }
    const std::uint32_t s = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%u Day ( %02u:%02u:%02u )", s / 86400, (s / 3600) % 24,
                  (s / 60) % 60, s % 60);
    // sscanf alone is too lenient: it takes unpadded numbers and does not check what follows the
    // seconds. The comparison catches a missing bracket, a lost zero or trailing text.
    return text == QString::fromLatin1(shown) ? std::optional(s) : std::nullopt;
}

std::map<QString, QJsonObject> ByMac(const std::vector<QJsonObject>& cameras) {
    std::map<QString, QJsonObject> byMac;
    for (const QJsonObject& camera : cameras) {
        // emplace keeps the first camera if a MAC comes twice, so the map would then be smaller
        // than the list.
        byMac.emplace(Text(camera, "mac"), camera);
    }
    return byMac;
}

// Fixes the camera count for the tests in one place, so that their expected totals can be derived
// from kCameraCount. An empty list of extras is allowed.
QStringList CameraOptions(std::initializer_list<const char*> extra) {
    QStringList options = {QStringLiteral("--count"), QString::number(kCameraCount)};
    for (const char* option : extra) {
        options << QString::fromUtf8(option);
    }
    return options;
}

// The typed values beside the texts: the camera's own version text, the ports
// as numbers, the flags as booleans, the run time in seconds only when the
// answer carries one (then the same seconds as its cell).
void ExpectTypedValues(const QJsonObject& row, const QJsonObject& camera,
                       std::optional<std::uint32_t> runTimeSeconds) {
    const auto value = [&](const char* key) { return row.value(QString::fromUtf8(key)); };
    EXPECT_EQ(value("version_text"), camera.value(QStringLiteral("version")));
    for (const char* key : {"http_port", "rtsp_port"}) {
        EXPECT_TRUE(value(key).isDouble()) << key;
        EXPECT_EQ(value(key).toDouble(), camera.value(QString::fromUtf8(key)).toDouble()) << key;
    }
    const int flags = camera.value(QStringLiteral("mode_flags")).toInt();
    // Compared as JSON values, so a missing key, a number or the text "ON" fails even where its
    // meaning would fit.
    EXPECT_EQ(value("dhcp_on"), QJsonValue((flags & 2) != 0));
    EXPECT_EQ(value("auto_ip_on"), QJsonValue((flags & 1) != 0));
    if (runTimeSeconds) {
        EXPECT_TRUE(value("run_time_s").isDouble());
        EXPECT_EQ(value("run_time_s").toDouble(), *runTimeSeconds);
    } else {
        EXPECT_FALSE(row.contains(QStringLiteral("run_time_s"))) << "an answer without a run time";
    }
}

void ExpectCleanStop(const SearchRun& run) {
    EXPECT_FALSE(run.camsim.crashed);
    EXPECT_EQ(run.camsim.exitCode, 0) << run.camsim.err.toStdString();
    // The default of -1 makes a missing counter fail; with a default of 0 it would pass as if
    // nothing had gone wrong.
    EXPECT_EQ(run.camsimStats.value(QStringLiteral("log_failures")).toInt(-1), 0);
    EXPECT_EQ(run.camsimStats.value(QStringLiteral("sends_refused")).toInt(-1), 0);
}

TEST_F(SearchAgainstCameras, ListsEveryCameraOnceWithTheTextsItAnswered) {
    const SearchRun run =
        Run(CameraOptions({"--short-every", "7", "--jitter-ms", "30", "--seed", "11"}));
    ASSERT_EQ(run.cameras.size(), static_cast<std::size_t>(kCameraCount));
    ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    ExpectCleanStop(run);
    // Every camera answered each of the three requests; each is listed once.
    EXPECT_GE(run.camsimStats.value(QStringLiteral("answers")).toInt(), 3 * kCameraCount);
    // Fatal, because the checks below are made per row: with an empty list the loop would run no
    // check at all.
    ASSERT_EQ(run.rows.size(), kCameraCount);

    const auto expected = ByMac(run.cameras);
    QSet<QString> listed;
    int shortListed = 0;
    for (qsizetype i = 0; i < run.rows.size(); ++i) {
        const QJsonObject row = run.rows.at(i).toObject();
        const QString mac = Text(row, "mac");
        SCOPED_TRACE(mac.toStdString());
        EXPECT_EQ(Text(row, "no"), QString::number(i + 1));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"))
                        .match(mac)
                        .hasMatch());
        EXPECT_FALSE(listed.contains(mac)) << "listed twice";
        listed.insert(mac);
        const auto camera = expected.find(mac);
        // Fatal, since the lines below dereference the iterator.
        ASSERT_NE(camera, expected.end()) << "not one of the cameras";
        for (const auto& [key, text] : ExpectedTexts(camera->second)) {
            EXPECT_EQ(row.value(key).toString(), text) << key.toStdString();
        }
        // A run time counts on from the cameras' start; a short answer carries none.
        const auto startRunTime =
            static_cast<std::uint32_t>(camera->second.value(QStringLiteral("run_time")).toDouble());
        const auto runTime = RunTimeSeconds(Text(row, "run_time"));
        ASSERT_TRUE(runTime.has_value()) << Text(row, "run_time").toStdString();
        // RunTimeSeconds gives 0 for an empty cell too, so both an empty cell and a shown zero
        // pass here.
        if (startRunTime == 0) {
            EXPECT_EQ(*runTime, 0U);
        } else {
            EXPECT_GE(*runTime, startRunTime);
            // With a start of 100 and 3 seconds of running, 100 to 103 is accepted. The sum is
            // made in 64 bits because secondsRunning is, so it cannot wrap near the 32-bit limit.
            EXPECT_LE(*runTime, startRunTime + run.secondsRunning);
        }
        const bool isShort = camera->second.value(QStringLiteral("short")).toBool();
        shortListed += isShort ? 1 : 0;
        // A short answer passes no run time, even though its cell was read as 0: the typed key
        // must then be absent, not zero.
        ExpectTypedValues(row, camera->second, isShort ? std::nullopt : runTime);
    }
    // Integer division: with --short-every 7, 50 cameras hold 7 short ones. This shows that the
    // short-answer branch above was really exercised.
    EXPECT_EQ(shortListed, kCameraCount / 7);
}

TEST_F(SearchAgainstCameras, AcknowledgesEveryCameraButTheFirstListed) {
    const SearchRun run = Run(CameraOptions({"--short-every", "5", "--jitter-ms", "30"}));
    ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    ASSERT_EQ(run.rows.size(), kCameraCount);
    ExpectCleanStop(run);

    const auto searches = run.received(14);
    ASSERT_EQ(searches.size(), 3U);
    for (const QJsonObject& search : searches) {
        EXPECT_EQ(search.value(QStringLiteral("len")).toInt(), 235);
        EXPECT_TRUE(search.value(QStringLiteral("magic_ok")).toBool());
        EXPECT_EQ(Text(search, "from"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Text(search, "to"), QStringLiteral("239.255.255.250"));
    }

    // Taken from the output, not from the generated order, because with jitter any of the cameras
    // may be the first to be listed.
    const QString firstListed = Text(run.rows.at(0).toObject(), "mac");
    const auto cameras = ByMac(run.cameras);
    std::map<QString, int> acks;
    for (const QJsonObject& ack : run.received(3)) {
        const QString mac = Text(ack, "mac");
        SCOPED_TRACE(mac.toStdString());
        ++acks[mac];
        const auto camera = cameras.find(mac);
        ASSERT_NE(camera, cameras.end());
        // The camera's own answer, sent back whole: a short one grows to 235 bytes.
        EXPECT_EQ(ack.value(QStringLiteral("len")).toInt(), 235);
        EXPECT_TRUE(ack.value(QStringLiteral("magic_ok")).toBool());
        EXPECT_EQ(Text(ack, "to"), QStringLiteral("239.255.255.250"));
        for (const char* key : {"ip", "gateway", "netmask", "dns1", "dns2"}) {
            EXPECT_EQ(Text(ack, key), Text(camera->second, key)) << key;
        }
        EXPECT_EQ(ack.value(QStringLiteral("mode_flags")).toInt(),
                  camera->second.value(QStringLiteral("mode_flags")).toInt());
    }
    // count() looks without inserting; acks[firstListed] would add an entry and upset the size
    // check that follows.
    EXPECT_EQ(acks.count(firstListed), 0U)
        << "the first camera of an empty table is not acknowledged";
    EXPECT_EQ(acks.size(), static_cast<std::size_t>(kCameraCount - 1));
    // Three requests went out, but one acknowledgement per camera is the limit. The size check
    // alone would not notice repeats, since the map is keyed by MAC.
    for (const auto& [mac, count] : acks) {
        EXPECT_EQ(count, 1) << mac.toStdString();
    }
}

TEST_F(SearchAgainstCameras, ListsNothingFromInvalidAnswers) {
    // Every camera also sends one corrupt answer per request, under a MAC of its
    // own, cycling through wrong magic, op 3, a "Ufi" version, 230 and 236 bytes.
    const SearchRun run =
        Run(CameraOptions({"--bad-every", "1", "--short-every", "3", "--jitter-ms", "20"}));
    ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    ExpectCleanStop(run);
    EXPECT_GE(run.camsimStats.value(QStringLiteral("fault_answers")).toInt(), 3 * kCameraCount);

    const auto cameras = ByMac(run.cameras);
    QSet<QString> faults;
    for (const QJsonObject& camera : run.cameras) {
        faults.insert(Text(camera, "fault"));
    }
    // Guards the checks below: if a kind of fault were not generated, its absence from the list
    // would prove nothing.
    EXPECT_EQ(faults.size(), 5) << "every kind of fault is sent";
    EXPECT_EQ(run.rows.size(), kCameraCount);
    for (const QJsonValue& value : run.rows) {
        EXPECT_EQ(cameras.count(Text(value.toObject(), "mac")), 1U)
            << "listed a corrupt answer: " << Text(value.toObject(), "mac").toStdString();
    }
    for (const QJsonObject& ack : run.received(3)) {
        EXPECT_EQ(cameras.count(Text(ack, "mac")), 1U)
            << "acknowledged a corrupt answer: " << Text(ack, "mac").toStdString();
    }
}

TEST_F(SearchAgainstCameras, AnAcknowledgedCameraFallsSilent) {
    // A silence of 60 seconds far outlasts this search, so an acknowledged camera cannot speak up
    // again before the end.
    const SearchRun run = Run(CameraOptions({"--ack-quiet-ms", "60000"}));
    ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    ExpectCleanStop(run);
    ASSERT_EQ(run.rows.size(), kCameraCount);
    // All answer the first request; then only the first listed, never acknowledged,
    // answers the other two.
    EXPECT_EQ(run.camsimStats.value(QStringLiteral("answers")).toInt(), kCameraCount + 2);
}

TEST_F(SearchAgainstCameras, UntilQuietEndsOnceNoNewCameraAnswers) {
    // Without the option this cycle would send 50 requests over 50 seconds.
    const QStringList search = {QStringLiteral("search"), QStringLiteral("--interface"),
                                QStringLiteral("lo"),     QStringLiteral("--requests"),
                                QStringLiteral("50"),     QStringLiteral("--interval-ms"),
                                QStringLiteral("1000"),   QStringLiteral("--until-quiet"),
                                QStringLiteral("500"),    QStringLiteral("--format"),
                                QStringLiteral("json"),   QStringLiteral("--quiet")};
    const SearchRun run = Run(CameraOptions({"--jitter-ms", "30", "--seed", "5"}), search);
    ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
    ExpectCleanStop(run);
    EXPECT_EQ(run.rows.size(), kCameraCount);
    const auto requests = run.received(14);
    EXPECT_GE(requests.size(), 1U);
    // Requests are 1000 ms apart and the quiet time is 500 ms, so with answers delayed by about 30
    // ms the search should end before a second request. One more is allowed for a slow machine.
    EXPECT_LE(requests.size(), 2U) << "the search ended after the cameras fell quiet";
    EXPECT_TRUE(run.cli.err.isEmpty()) << "--quiet: " << run.cli.err.toStdString();
    // Without --admin the Auto IP flag stays hidden, as its column.
    for (const QJsonValue& row : run.rows) {
        EXPECT_TRUE(row.toObject().value(QStringLiteral("dhcp_on")).isBool());
        EXPECT_FALSE(row.toObject().contains(QStringLiteral("auto_ip_on")));
    }
}

// The time to the last new row runs from the first request as it left, not
// from when it was due: a timer may fire a little early or late.
TEST_F(SearchAgainstCameras, StatsTimeTheLastNewRowFromTheFirstRequestSent) {
    // Two intervals, so that a time wrongly counted from the start of the search would grow with
    // the interval and break the limit below.
    for (const char* interval : {"200", "1000"}) {
        SCOPED_TRACE(interval);
        const QStringList search = {QStringLiteral("search"),      QStringLiteral("--interface"),
                                    QStringLiteral("lo"),          QStringLiteral("--requests"),
                                    QStringLiteral("2"),           QStringLiteral("--interval-ms"),
                                    QString::fromLatin1(interval), QStringLiteral("--grace-ms"),
                                    QStringLiteral("300"),         QStringLiteral("--format"),
                                    QStringLiteral("json"),        QStringLiteral("--stats"),
                                    QStringLiteral("--quiet")};
        const SearchRun run = Run(CameraOptions({}), search);
        ASSERT_EQ(run.cli.exitCode, 0) << run.cli.err.toStdString();
        EXPECT_EQ(run.rows.size(), kCameraCount);
        // Finds a line made of just the name and a whole number; the multiline option lets ^ and $
        // match at each line of stderr. A missing figure gives -2, which fails the checks below.
        const auto figure = [&](const char* name) {
            const QRegularExpression line(
                QStringLiteral("^") + QString::fromLatin1(name) + QStringLiteral(" (-?\\d+)$"),
                QRegularExpression::MultilineOption);
            const auto match = line.match(QString::fromUtf8(run.cli.err));
            return match.hasMatch() ? match.captured(1).toLongLong() : -2;
        };
        const qint64 lastRowMs = figure("first_request_to_last_new_row_ms");
        const qint64 searchMs = figure("search_ms");
        EXPECT_GE(lastRowMs, 0) << run.cli.err.toStdString();
        EXPECT_LE(lastRowMs, searchMs) << run.cli.err.toStdString();
        // The first request comes one interval in, so the rest of the search
        // is at most the whole less that.
        EXPECT_LE(lastRowMs, searchMs - std::atoll(interval) * 95 / 100)
            << run.cli.err.toStdString();
    }
}

TEST_F(E2eTest, UntilQuietOutOfRangeIsBadUsage) {
    // 0 and 600001 lie just outside the accepted range. "1e3" would be 1000 and within it, but
    // that notation is refused as well.
    for (const char* value : {"0", "600001", "-1", "fast", "1e3"}) {
        SCOPED_TRACE(value);
        const ProgramResult result = RunProgram(
            ProgramPath("velmora-cli"),
            {QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("lo"),
             QStringLiteral("--until-quiet"), QString::fromLatin1(value)});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        // Fatal so that lines[0] is sure to exist, and so that a usage text of several lines does
        // not pass.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains("--until-quiet") && lines[0].contains("1 to 600000"))
            << result.err.toStdString();
    }
}

TEST_F(E2eTest, SearchFailsWhenTheAnswerPortIsTaken) {
    // Holds the port until the end of the test, so it must outlive the command's run. SO_REUSEADDR
    // is left unset: Linux shares a UDP port that way only if both sockets set it, so the command
    // cannot bind here whatever it sets itself.
    const UniqueFd holder(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(59164);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);

    const ProgramResult cli = RunProgram(ProgramPath("velmora-cli"), QuickSearch());
    EXPECT_EQ(cli.exitCode, 2);
    EXPECT_TRUE(cli.err.contains("Recv Socket Binding Failed!")) << cli.err.toStdString();
    EXPECT_TRUE(cli.out.isEmpty()) << cli.out.toStdString();
}

}  // namespace
}  // namespace velmora::e2e
