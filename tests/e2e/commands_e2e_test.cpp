// velmora-cli's camera commands against simulated cameras: what each camera
// received (its log) and what a new search shows afterwards.
#include <signal.h>

#include <QTemporaryDir>
#include <functional>
#include <map>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key)).toString();
}
int Number(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key)).toInt(-1);
}

// The output of a camera command: check lines first, then the JSON listing.
struct CommandOutput {
    QStringList checks;
    std::map<QString, QJsonObject> listed;  // by MAC
    QJsonArray rows;
};

CommandOutput SplitOutput(const QByteArray& out) {
    CommandOutput parsed;
    const qsizetype listing = out.indexOf("\n[") + 1;
    const QByteArray head = listing > 0 ? out.left(listing) : (out.startsWith('[') ? "" : out);
    for (const QByteArray& line : head.split('\n')) {
        if (!line.isEmpty()) {
            parsed.checks << QString::fromUtf8(line);
        }
    }
    parsed.rows = ParseArray(out.mid(out.startsWith('[') ? 0 : listing));
    for (const QJsonValue& row : parsed.rows) {
        parsed.listed.emplace(Text(row.toObject(), "mac"), row.toObject());
    }
    return parsed;
}

class CameraCommands : public E2eTest {
  protected:
    static constexpr int kCameraCount = 12;

    void SetUp() override {
        E2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const QStringList options = {QStringLiteral("--count"), QString::number(kCameraCount),
                                     QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300")};
        m_cameras = GeneratedCameras(options);
        ASSERT_EQ(m_cameras.size(), static_cast<std::size_t>(kCameraCount));
        m_logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        m_camsim =
            std::make_unique<Camsim>(options + QStringList{QStringLiteral("--log"), m_logPath});
        ASSERT_TRUE(m_camsim->ready()) << m_camsim->startError().toStdString();
    }

    // Stops the cameras and reads what they received.
    void Stop() {
        const ProgramResult stopped = m_camsim->Stop(SIGTERM);
        EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
        m_log = ReadJsonLines(m_logPath);
    }

    ProgramResult Command(const QStringList& words, const std::vector<QJsonObject>& cameras) {
        QStringList arguments = words;
        arguments << QStringLiteral("--interface") << QStringLiteral("lo")
                  << QStringLiteral("--requests") << QStringLiteral("3")
                  << QStringLiteral("--interval-ms") << QStringLiteral("150")
                  << QStringLiteral("--grace-ms") << QStringLiteral("600")
                  << QStringLiteral("--format") << QStringLiteral("json")
                  << QStringLiteral("--admin");
        for (const QJsonObject& camera : cameras) {
            arguments << QStringLiteral("--mac") << Text(camera, "mac");
        }
        return RunProgram(ProgramPath("velmora-cli"), arguments);
    }

    // Cameras whose mode flags pass the test, in camsim's order.
    std::vector<QJsonObject> Cameras(std::size_t count,
                                     const std::function<bool(int flags)>& wanted) const {
        std::vector<QJsonObject> chosen;
        for (const QJsonObject& camera : m_cameras) {
            if (chosen.size() < count && wanted(Number(camera, "mode_flags"))) {
                chosen.push_back(camera);
            }
        }
        EXPECT_EQ(chosen.size(), count) << "the seed gives too few such cameras";
        return chosen;
    }

    // The datagrams one camera received with this op, in order.
    std::vector<QJsonObject> Received(int op, const QString& mac) const {
        std::vector<QJsonObject> lines;
        for (const QJsonObject& line : m_log) {
            if (!line.contains(QStringLiteral("event")) && Number(line, "op") == op &&
                Text(line, "mac") == mac) {
                lines.push_back(line);
            }
        }
        return lines;
    }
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
    int CountOp(int op) const {
        int count = 0;
        for (const QJsonObject& line : m_log) {
            count += !line.contains(QStringLiteral("event")) && Number(line, "op") == op ? 1 : 0;
        }
        return count;
    }

    // Five requests, 200 ms apart as the window's timer sends them, each with
    // the request's op and subOp and the camera's own bytes carried back.
    void ExpectFiveRepeated(int op, const char* request, const QString& mac) const {
        SCOPED_TRACE(mac.toStdString());
        const auto received = Received(op, mac);
        ASSERT_EQ(received.size(), 5U);
        for (std::size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(Number(received[i], "sub_op"), 1);
            EXPECT_EQ(Number(received[i], "len"), 235);
            EXPECT_TRUE(received[i].value(QStringLiteral("magic_ok")).toBool());
            if (i > 0) {
                const int gap = Number(received[i], "t_ms") - Number(received[i - 1], "t_ms");
                EXPECT_GE(gap, 150) << "request " << i;
                EXPECT_LE(gap, 400) << "request " << i;
            }
        }
        const auto applied = Applied(request, mac);
        ASSERT_EQ(applied.size(), 5U);
        for (const QJsonObject& line : applied) {
            EXPECT_TRUE(line.value(QStringLiteral("kept_bytes")).toBool());
            // Whatever its new address, a camera only ever sends from loopback.
            EXPECT_TRUE(Text(line, "answers_from").startsWith(QStringLiteral("127.")));
        }
    }

    QTemporaryDir m_dir;
    QString m_logPath;
    std::vector<QJsonObject> m_cameras;
    std::unique_ptr<Camsim> m_camsim;
    std::vector<QJsonObject> m_log;
};

constexpr int kDhcp = 2;
constexpr int kAutoIp = 1;

TEST_F(CameraCommands, DhcpOffKeepsAutoIpAndTheOtherBits) {
    const auto cameras =
        Cameras(2, [](int flags) { return (flags & (kDhcp | kAutoIp)) == (kDhcp | kAutoIp); });
    const ProgramResult cli = Command({QStringLiteral("dhcp"), QStringLiteral("off")}, cameras);
    Stop();
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const CommandOutput out = SplitOutput(cli.out);
    for (const QJsonObject& camera : cameras) {
        const QString mac = Text(camera, "mac");
        ExpectFiveRepeated(13, "dhcp", mac);
        for (const QJsonObject& request : Received(13, mac)) {
            EXPECT_EQ(Number(request, "mode_flags"), Number(camera, "mode_flags") & ~kDhcp);
            for (const char* key : {"ip", "gateway", "netmask", "dns1", "dns2", "version"}) {
                EXPECT_EQ(Text(request, key), Text(camera, key)) << key;
            }
        }
        const auto row = out.listed.find(mac);
        ASSERT_NE(row, out.listed.end());
        EXPECT_EQ(Text(row->second, "dhcp"), QStringLiteral("OFF"));
        EXPECT_EQ(Text(row->second, "auto"), QStringLiteral("ON"));
    }
    EXPECT_EQ(CountOp(13), 10) << "only the named cameras are asked";
}

TEST_F(CameraCommands, SeveralCamerasContinuousOrStatic) {
    struct Case {
        const char* mode;
        const char* ip;
        QStringList expected;  // in list order
    };
    const auto cameras = Cameras(6, [](int flags) { return (flags & kDhcp) == 0; });
    const Case cases[] = {
        {"--continuous",
         "10.0.0.254",
         {QStringLiteral("10.0.0.254"), QStringLiteral("10.0.0.255"), QStringLiteral("10.0.0.0")}},
        {"--static",
         "127.0.30.7",
         {QStringLiteral("127.0.30.7"), QStringLiteral("127.0.30.7"),
          QStringLiteral("127.0.30.7")}},
    };
    std::vector<ProgramResult> results;
    for (std::size_t c = 0; c < 2; ++c) {
        const auto first = cameras.begin() + static_cast<std::ptrdiff_t>(3 * c);
        const std::vector<QJsonObject> three(first, first + 3);
        results.push_back(Command({QStringLiteral("set-ip"), QString::fromUtf8(cases[c].mode),
                                   QStringLiteral("--ip"), QString::fromUtf8(cases[c].ip),
                                   QStringLiteral("--gateway"), QStringLiteral("10.0.0.1")},
                                  three));
    }
    Stop();
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(cases[c].mode);
        ASSERT_EQ(results[c].exitCode, 0) << results[c].err.toStdString();
        const CommandOutput out = SplitOutput(results[c].out);
        ASSERT_EQ(out.checks.size(), 3);
        for (qsizetype k = 0; k < 3; ++k) {
            const QStringList words = out.checks[k].split(QLatin1Char(' '));
            ASSERT_EQ(words.size(), 3) << out.checks[k].toStdString();
            EXPECT_EQ(words[1], cases[c].expected[k]);
            EXPECT_EQ(words[2], QStringLiteral("ok"));
            const QString mac = words[0];
            const auto camera = std::find_if(cameras.begin(), cameras.end(),
                                             [&](auto& cam) { return Text(cam, "mac") == mac; });
            ASSERT_NE(camera, cameras.end());
            ExpectFiveRepeated(4, "ip_change", mac);
            for (const QJsonObject& request : Received(4, mac)) {
                EXPECT_EQ(Text(request, "new_ip"), cases[c].expected[k]);
                EXPECT_EQ(Text(request, "ip"), Text(*camera, "ip")) << "names the camera";
                EXPECT_EQ(Text(request, "gateway"), QStringLiteral("10.0.0.1"));
                // With several cameras each keeps its own net mask and DNS.
                for (const char* key : {"netmask", "dns1", "dns2"}) {
                    EXPECT_EQ(Text(request, key), Text(*camera, key)) << key;
                }
            }
            // The new search lists the camera with its new address.
            const auto row = out.listed.find(mac);
            ASSERT_NE(row, out.listed.end());
            EXPECT_EQ(Text(row->second, "ip"), cases[c].expected[k]);
            EXPECT_EQ(Text(row->second, "gateway"), QStringLiteral("10.0.0.1"));
        }
    }
}

TEST_F(CameraCommands, OneCameraGetsTheWholeSetupAndFactoryResetTakesItBack) {
    const auto cameras = Cameras(1, [](int flags) { return (flags & kDhcp) == 0; });
    const QString mac = Text(cameras[0], "mac");
    const ProgramResult setIp = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.40.9"),
         QStringLiteral("--gateway"), QStringLiteral("127.0.40.1"), QStringLiteral("--netmask"),
         QStringLiteral("255.255.0.0"), QStringLiteral("--dns1"), QStringLiteral("127.0.0.53"),
         QStringLiteral("--dns2"), QStringLiteral("127.0.0.54")},
        cameras);
    const ProgramResult reset = Command({QStringLiteral("factory-reset")}, cameras);
    Stop();

    ASSERT_EQ(setIp.exitCode, 0) << setIp.err.toStdString();
    const CommandOutput changed = SplitOutput(setIp.out);
    EXPECT_EQ(changed.checks, QStringList{mac + QStringLiteral(" 127.0.40.9 ok")});
    ExpectFiveRepeated(4, "ip_change", mac);
    const std::map<QString, QString> setup = {
        {QStringLiteral("ip"), Text(cameras[0], "ip")},
        {QStringLiteral("new_ip"), QStringLiteral("127.0.40.9")},
        {QStringLiteral("gateway"), QStringLiteral("127.0.40.1")},
        {QStringLiteral("netmask"), QStringLiteral("255.255.0.0")},
        {QStringLiteral("dns1"), QStringLiteral("127.0.0.53")},
        {QStringLiteral("dns2"), QStringLiteral("127.0.0.54")}};
    for (const QJsonObject& request : Received(4, mac)) {
        for (const auto& [key, value] : setup) {
            EXPECT_EQ(request.value(key).toString(), value) << key.toStdString();
        }
    }
    const QJsonObject listed = changed.listed.at(mac);
    EXPECT_EQ(Text(listed, "ip"), QStringLiteral("127.0.40.9"));
    EXPECT_EQ(Text(listed, "netmask"), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(Text(listed, "dns2"), QStringLiteral("127.0.0.54"));

    // The factory set goes out once, and the camera is back to how it started.
    ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    ASSERT_EQ(Received(16, mac).size(), 1U);
    EXPECT_EQ(Number(Received(16, mac)[0], "sub_op"), 0) << "its own subOp kept";
    const QJsonObject restored = SplitOutput(reset.out).listed.at(mac);
    for (const char* key : {"ip", "gateway", "netmask", "dns1", "dns2"}) {
        EXPECT_EQ(Text(restored, key), Text(cameras[0], key)) << key;
    }
}

TEST_F(CameraCommands, RebootGoesOutOnceAndTheCameraComesBackFromZero) {
    const auto cameras = Cameras(2, [](int) { return true; });
    const ProgramResult cli = Command({QStringLiteral("reboot")}, cameras);
    Stop();
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const CommandOutput out = SplitOutput(cli.out);
    for (const QJsonObject& camera : cameras) {
        const QString mac = Text(camera, "mac");
        ASSERT_EQ(Received(8, mac).size(), 1U);
        const auto applied = Applied("reboot", mac);
        ASSERT_EQ(applied.size(), 1U);
        EXPECT_TRUE(applied[0].value(QStringLiteral("kept_bytes")).toBool());
        // Run time 0 is shown as an empty cell.
        EXPECT_EQ(Text(out.listed.at(mac), "run_time"), QString());
    }
    EXPECT_EQ(out.rows.size(), kCameraCount);
}

TEST_F(CameraCommands, RefusalsSendNothing) {
    const auto inDhcp = Cameras(1, [](int flags) { return (flags & kDhcp) != 0; });
    const ProgramResult dhcpOn = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.60.1")}, inDhcp);
    const auto two = Cameras(2, [](int flags) { return (flags & kDhcp) == 0; });
    const ProgramResult noMode = Command(
        {QStringLiteral("set-ip"), QStringLiteral("--ip"), QStringLiteral("127.0.60.1")}, two);
    const ProgramResult unknown =
        Command({QStringLiteral("reboot")},
                {QJsonObject{{QStringLiteral("mac"), QStringLiteral("02:00:00:00:00:99")}}});
    Stop();
    EXPECT_EQ(dhcpOn.exitCode, 1);
    EXPECT_TRUE(dhcpOn.err.contains("Please Change DHCP Mode OFF")) << dhcpOn.err.toStdString();
    EXPECT_EQ(noMode.exitCode, 2);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("did not answer")) << unknown.err.toStdString();
    EXPECT_EQ(CountOp(4), 0);
    EXPECT_EQ(CountOp(8), 0);
}

}  // namespace
}  // namespace velmora::e2e
