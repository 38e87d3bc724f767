// Devices that say less than they seem to: a run time of 0, two devices on
// one MAC, a second stale record per search, a command aimed at a listed
// camera's address. Every verdict must come from what they all said.
#include <signal.h>

#include <QFile>
#include <QTemporaryDir>

#include "cameras_fixture.h"

namespace velmora::e2e {
namespace {

// camsim's cameras, indices from 0, addresses from 127.0.10.1.
constexpr int kZeroRunTime = 0;  // run time 0 in its whole answer, ignores a reboot
constexpr int kOriginal = 1;     // 1 and 2 answer with one MAC
constexpr int kClone = 2;
constexpr int kTwice = 3;  // a second, stale record after each answer
constexpr int kPlain = 4;
constexpr int kOther = 5;

class HostileCameras : public CamerasTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const QStringList options = {
            QStringLiteral("--count"),           QStringLiteral("6"),
            QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300"),
            QStringLiteral("--zero-run-time"),   QString::number(kZeroRunTime),
            QStringLiteral("--ignore-reboot"),   QString::number(kZeroRunTime),
            QStringLiteral("--same-mac"),        QStringLiteral("%1,%2").arg(kOriginal).arg(kClone),
            QStringLiteral("--answer-twice"),    QString::number(kTwice)};
        StartCameras(options);
        ASSERT_EQ(m_cameras.size(), 6U);
    }

    QString Mac(int camera) const {
        return Text(m_cameras[static_cast<std::size_t>(camera)], "mac");
    }
    QString Ip(int camera) const { return Text(m_cameras[static_cast<std::size_t>(camera)], "ip"); }

    ProgramResult Cli(QStringList words) {
        words << QStringLiteral("--interface") << QStringLiteral("lo")
              << QStringLiteral("--requests") << QStringLiteral("3")
              << QStringLiteral("--interval-ms") << QStringLiteral("150")
              << QStringLiteral("--grace-ms") << QStringLiteral("600") << QStringLiteral("--format")
              << QStringLiteral("json");
        return RunProgram(ProgramPath("velmora-cli"), words);
    }
    static CommandDocument Document(const ProgramResult& cli) {
        CommandDocument document = ParseCommandDocument(cli.out);
        EXPECT_TRUE(document.error.isEmpty()) << document.error.toStdString() << "\n"
                                              << cli.out.toStdString() << cli.err.toStdString();
        return document;
    }
    QString WritePlan(const QByteArray& text) {
        return WriteFile(QStringLiteral("plan.csv"), text);
    }
    // The configuration requests camsim heard (reboot, IP change, DHCP, ...).
    int ConfigRequests() {
        int count = 0;
        for (const QJsonObject& line : ReadLog()) {
            count += Text(line, "event") == QStringLiteral("apply") ? 1 : 0;
        }
        return count;
    }
};

TEST_F(HostileCameras, ARunTimeOfZeroNeverShowsARestart) {
    const ProgramResult cli =
        Cli({QStringLiteral("reboot"), QStringLiteral("--back-within-ms"), QStringLiteral("5000"),
             QStringLiteral("--mac"), Mac(kZeroRunTime), QStringLiteral("--mac"), Mac(kOther)});
    EXPECT_EQ(cli.exitCode, 1) << cli.err.toStdString();
    const CommandDocument out = Document(cli);
    ASSERT_EQ(out.results.size(), 2U);
    EXPECT_EQ(Text(out.resultByMac.at(Mac(kZeroRunTime)), "status"),
              QStringLiteral("not verified"));
    EXPECT_EQ(Text(out.resultByMac.at(Mac(kZeroRunTime)), "detail"),
              QStringLiteral("restart not shown: its answers carry run time 0"));
    // A camera that did restart is proven within the same wait.
    EXPECT_EQ(Text(out.resultByMac.at(Mac(kOther)), "status"), QStringLiteral("verified"));
}

TEST_F(HostileCameras, AListedCamerasAddressIsNeverGiven) {
    for (const QStringList& extra :
         {QStringList{}, QStringList{QStringLiteral("--no-address-check")}}) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        const ProgramResult cli = Cli(QStringList{QStringLiteral("set-ip"), QStringLiteral("--mac"),
                                                  Mac(kPlain), QStringLiteral("--ip"), Ip(kOther)} +
                                      extra);
        EXPECT_EQ(cli.exitCode, 1) << cli.err.toStdString();
        const CommandDocument out = Document(cli);
        ASSERT_EQ(out.results.size(), 1U);
        EXPECT_EQ(Text(out.results[0], "status"), QStringLiteral("refused"));
        EXPECT_EQ(Text(out.results[0], "detail"),
                  Ip(kOther) + QStringLiteral(" is already used by ") + Mac(kOther) +
                      QStringLiteral(", which is not in the plan"));
    }
    EXPECT_EQ(ConfigRequests(), 0) << "nothing was sent";
}

TEST_F(HostileCameras, TwoDevicesOnOneMacAreFlaggedAndNeverSentTo) {
    const QString mac = Mac(kOriginal);
    const QString both = QStringLiteral("two devices answer as ") + mac +
                         QStringLiteral(": from ") + Ip(kOriginal) + QStringLiteral(" and from ") +
                         Ip(kClone);
    const ProgramResult dhcp =
        Cli({QStringLiteral("dhcp"), QStringLiteral("off"), QStringLiteral("--mac"), mac});
    const QString plan = WritePlan("mac,label\n" + mac.toLatin1() + ",Gate\n");
    const ProgramResult applied = Cli({QStringLiteral("plan"), QStringLiteral("apply"), plan});
    const ProgramResult search = Cli({QStringLiteral("search")});

    EXPECT_EQ(dhcp.exitCode, 1) << dhcp.err.toStdString();
    const CommandDocument out = Document(dhcp);
    ASSERT_EQ(out.results.size(), 1U);
    EXPECT_EQ(Text(out.results[0], "status"), QStringLiteral("refused"));
    EXPECT_EQ(Text(out.results[0], "detail"), both);
    ASSERT_EQ(out.cameras.count(mac), 1U) << "one row for the MAC";
    EXPECT_TRUE(out.cameras.at(mac)
                    .value(QStringLiteral("flags"))
                    .toArray()
                    .contains(QStringLiteral("same_mac")));

    EXPECT_EQ(applied.exitCode, 1) << applied.err.toStdString();
    EXPECT_TRUE(applied.err.contains(both.toUtf8())) << applied.err.toStdString();
    const CommandDocument planned = Document(applied);
    ASSERT_EQ(planned.results.size(), 1U);
    EXPECT_EQ(Text(planned.results[0], "status"), QStringLiteral("refused"));

    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    int flagged = 0;
    for (const QJsonValue& row : OnlyList(search.out, "cameras")) {
        const bool sameMac = row.toObject()
                                 .value(QStringLiteral("flags"))
                                 .toArray()
                                 .contains(QStringLiteral("same_mac"));
        flagged += sameMac ? 1 : 0;
        EXPECT_EQ(sameMac, Text(row.toObject(), "mac") == mac);
    }
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(ConfigRequests(), 0) << "nothing was sent";
}

// A camera that answers each search twice, the second time stale: every
// command judges it by its last answer, as its own document's row shows it.
TEST_F(HostileCameras, EveryVerdictReadsTheLastAnswerAsTheDocumentsRowDoes) {
    const QString mac = Mac(kTwice);
    const ProgramResult setIp = Cli({QStringLiteral("set-ip"), QStringLiteral("--mac"), mac,
                                     QStringLiteral("--ip"), QStringLiteral("127.0.10.40")});
    const QString plan = WritePlan("mac,ip,netmask,gateway,dhcp\n" + mac.toLatin1() +
                                   ",127.0.10.41,255.0.0.0,127.0.0.1,off\n");
    const ProgramResult applied = Cli({QStringLiteral("plan"), QStringLiteral("apply"), plan});

    for (const ProgramResult* cli : {&setIp, &applied}) {
        EXPECT_EQ(cli->exitCode, 1) << cli->err.toStdString();
        const CommandDocument out = Document(*cli);
        ASSERT_EQ(out.results.size(), 1U);
        EXPECT_EQ(Text(out.results[0], "status"), QStringLiteral("not verified"));
        EXPECT_TRUE(
            Text(out.results[0], "detail").startsWith(QStringLiteral("ip is ") + Ip(kTwice)))
            << Text(out.results[0], "detail").toStdString();
        ASSERT_EQ(out.cameras.count(mac), 1U);
        EXPECT_EQ(Text(out.cameras.at(mac), "ip"), Ip(kTwice)) << "the row is its last answer";
    }
}

}  // namespace
}  // namespace velmora::e2e
