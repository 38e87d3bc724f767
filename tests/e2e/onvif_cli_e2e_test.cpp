// velmora-cli against simulated cameras that speak ONVIF too, or only ONVIF:
// one list by MAC, the logins from a file or stdin, the guard and the refusals.
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include "cameras_fixture.h"

namespace velmora::e2e {
namespace {

constexpr const char* kPassword = "cli-Onvif-Secret-31";
const QString kPort = QStringLiteral("43712");

QStringList OnvifCameras(const char* onvifOnly) {
    return {
        QStringLiteral("--count"),      QStringLiteral("3"),
        QStringLiteral("--first-ip"),   QStringLiteral("127.0.43.1"),
        QStringLiteral("--seed"),       QStringLiteral("43"),
        QStringLiteral("--onvif"),      QStringLiteral("all"),
        QStringLiteral("--onvif-only"), QString::fromLatin1(onvifOnly),
        QStringLiteral("--onvif-port"), kPort,
        QStringLiteral("--onvif-user"), QStringLiteral("admin:") + QString::fromLatin1(kPassword)};
}

class OnvifCli : public CamerasTest {
  protected:
    QString PasswordFile(const QByteArray& password) {
        const QString path = WriteFile(QStringLiteral("password"), password + "\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    QStringList Search(const QStringList& login) {
        return QStringList{QStringLiteral("search")} + QuickSearch() +
               QStringList{QStringLiteral("--format"), QStringLiteral("json"),
                           QStringLiteral("--onvif-port"), kPort, QStringLiteral("--no-keyring")} +
               login;
    }
    static std::map<QString, QJsonObject> RowsByAddress(const QJsonArray& rows) {
        std::map<QString, QJsonObject> byAddress;
        for (const QJsonValue& row : rows) {
            byAddress.emplace(Text(row.toObject(), "ip"), row.toObject());
        }
        return byAddress;
    }
    static QStringList Sources(const QJsonObject& row) {
        QStringList names;
        for (const QJsonValue& name : row.value(QStringLiteral("sources")).toArray()) {
            names << name.toString();
        }
        return names;
    }
    void ExpectNoSecret(const ProgramResult& run) {
        EXPECT_FALSE(run.out.contains(kPassword));
        EXPECT_FALSE(run.err.contains(kPassword));
    }
};

// Cameras 0 and 1 answer both Velmora's record and ONVIF: one row each with
// both sources; camera 2 speaks only ONVIF and is a row of what ONVIF said.
TEST_F(OnvifCli, OneRowPerMacWithBothSourcesAndTheOnvifOnlyCameraDescribed) {
    if (IsSkipped()) {
        return;
    }
    StartCameras(OnvifCameras("2"));
    const QString file = PasswordFile(kPassword);
    const ProgramResult run =
        RunProgram(ProgramPath("velmora-cli"),
                   Search({QStringLiteral("--username"), QStringLiteral("admin"),
                           QStringLiteral("--password-file"), file, QStringLiteral("--stats")}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectNoSecret(run);
    const auto rows = RowsByAddress(OnlyList(run.out, "cameras"));
    ASSERT_EQ(rows.size(), 3U) << run.out.toStdString();
    // Counted from the first Probe to the last description: -1 when none came.
    const QRegularExpressionMatch described =
        QRegularExpression(QStringLiteral("onvif_first_probe_to_last_described_ms (\\d+)\n"))
            .match(QString::fromUtf8(run.err));
    EXPECT_TRUE(described.hasMatch()) << run.err.toStdString();
    for (std::size_t index = 0; index < m_cameras.size(); ++index) {
        const QJsonObject& camera = m_cameras[index];
        SCOPED_TRACE(Text(camera, "ip").toStdString());
        ASSERT_TRUE(rows.contains(Text(camera, "ip")));
        const QJsonObject& row = rows.at(Text(camera, "ip"));
        EXPECT_EQ(Text(row, "mac"), Text(camera, "mac"));
        const QStringList expected =
            index == 2 ? QStringList{QStringLiteral("onvif")}
                       : QStringList{QStringLiteral("velmora"), QStringLiteral("onvif")};
        EXPECT_EQ(Sources(row), expected);
        EXPECT_FALSE(Text(row, "maker").isEmpty());
        EXPECT_FALSE(Text(row, "model").isEmpty());
        EXPECT_EQ(Text(row, "onvif_access"), QStringLiteral("signed"));
        EXPECT_LE(std::abs(row.value(QStringLiteral("clock_offset_s")).toInt()), 2);
    }
    EXPECT_TRUE(
        rows.at(Text(m_cameras[2], "ip")).value(QStringLiteral("run_time_s")).isUndefined() ||
        rows.at(Text(m_cameras[2], "ip")).value(QStringLiteral("run_time_s")).isNull());
    StopCameras();
}

struct LoginCase {
    const char* name;
    const char* password;
    bool onStdin;
    const char* access;
};

void PrintTo(const LoginCase& c, std::ostream* out) {
    *out << c.name;
}

class OnvifCliLogins : public OnvifCli, public testing::WithParamInterface<LoginCase> {};

// Every camera speaks only ONVIF, so without a login that works no MAC is
// known: the rows say why, and a refused login was tried once per camera.
TEST_P(OnvifCliLogins, TheLoginDecidesWhatTheRowsKnow) {
    if (IsSkipped()) {
        return;
    }
    const LoginCase& c = GetParam();
    StartCameras(OnvifCameras("0,1,2"));
    QStringList login{QStringLiteral("--username"), QStringLiteral("admin")};
    QByteArray input;
    if (c.onStdin) {
        login << QStringLiteral("--password-stdin");
        input = QByteArray(c.password) + "\n";
    } else {
        login << QStringLiteral("--password-file") << PasswordFile(c.password);
    }
    const ProgramResult run =
        RunProgram(ProgramPath("velmora-cli"), Search(login), std::chrono::seconds(60), input);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectNoSecret(run);
    const auto rows = RowsByAddress(OnlyList(run.out, "cameras"));
    ASSERT_EQ(rows.size(), 3U) << run.out.toStdString();
    for (const auto& [address, row] : rows) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(Text(row, "onvif_access"), QString::fromLatin1(c.access));
        if (QString::fromLatin1(c.access) == QStringLiteral("not authorized")) {
            EXPECT_TRUE(row.value(QStringLiteral("mac")).isNull());
            EXPECT_EQ(Text(row, "note"), QStringLiteral("MAC unknown: needs credentials"));
            EXPECT_EQ(Text(row, "onvif_problem"), QStringLiteral("refused: not authorized"));
        } else {
            EXPECT_FALSE(Text(row, "mac").isEmpty());
        }
    }
    StopCameras();
    // At most one try per credential: one refused signed call per camera.
    int refused = 0;
    for (const QJsonObject& line : m_log) {
        if (Text(line, "event") == QStringLiteral("onvif") &&
            line.value(QStringLiteral("credentials")).toBool() &&
            !line.value(QStringLiteral("accepted")).toBool() &&
            Text(line, "outcome") != QStringLiteral("missing")) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, QString::fromLatin1(c.access) == QStringLiteral("not authorized") ? 3 : 0);
    for (const QJsonObject& line : m_log) {
        EXPECT_FALSE(Text(line, "username").contains(QString::fromLatin1(kPassword)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logins, OnvifCliLogins,
    testing::Values(LoginCase{"FromAFile", kPassword, false, "signed"},
                    LoginCase{"FromStdin", kPassword, true, "signed"},
                    LoginCase{"WrongFromAFile", "not-the-password", false, "not authorized"},
                    LoginCase{"WrongFromStdin", "not-the-password", true, "not authorized"}),
    [](const testing::TestParamInfo<LoginCase>& one) { return std::string(one.param.name); });

// An address an ONVIF-only camera holds is never given to a Velmora camera,
// and Velmora's own requests never go to the ONVIF-only one.
TEST_F(OnvifCli, TheGuardAndTheRefusalsCoverOnvifOnlyCameras) {
    if (IsSkipped()) {
        return;
    }
    StartCameras(OnvifCameras("2"));
    const QString file = PasswordFile(kPassword);
    const QStringList login{QStringLiteral("--username"), QStringLiteral("admin"),
                            QStringLiteral("--password-file"), file};
    const QString onvifMac = Text(m_cameras[2], "mac");
    const QString onvifIp = Text(m_cameras[2], "ip");

    QStringList setIp = Search(login);
    setIp[0] = QStringLiteral("set-ip");
    // Camera 1 has DHCP off (seed 43), so only the guard can refuse it.
    setIp << QStringLiteral("--mac") << Text(m_cameras[1], "mac") << QStringLiteral("--ip")
          << onvifIp << QStringLiteral("--no-address-check");
    const ProgramResult moved = RunProgram(ProgramPath("velmora-cli"), setIp);
    EXPECT_EQ(moved.exitCode, 1) << moved.err.toStdString();
    const CommandDocument movedDocument = ParseCommandDocument(moved.out);
    ASSERT_TRUE(movedDocument.error.isEmpty()) << movedDocument.error.toStdString();
    ASSERT_TRUE(movedDocument.resultByMac.contains(Text(m_cameras[1], "mac")))
        << moved.out.toStdString();
    EXPECT_TRUE(
        Text(movedDocument.resultByMac.at(Text(m_cameras[1], "mac")), "detail").contains(onvifMac))
        << moved.out.toStdString();

    QStringList reboot = Search(login);
    reboot[0] = QStringLiteral("reboot");
    reboot << QStringLiteral("--mac") << onvifMac;
    const ProgramResult refused = RunProgram(ProgramPath("velmora-cli"), reboot);
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    const CommandDocument refusedDocument = ParseCommandDocument(refused.out);
    ASSERT_TRUE(refusedDocument.resultByMac.contains(onvifMac)) << refused.out.toStdString();
    ASSERT_TRUE(refusedDocument.error.isEmpty())
        << refusedDocument.error.toStdString() << refused.err.toStdString();
    EXPECT_TRUE(Text(refusedDocument.resultByMac.at(onvifMac), "detail")
                    .contains(QStringLiteral("speaks ONVIF only")))
        << refused.out.toStdString();
    StopCameras();
    for (const QJsonObject& line : m_log) {
        // No record request (op 4 IP change, op 8 reboot) reached any camera.
        EXPECT_NE(line.value(QStringLiteral("op")).toInt(), 4);
        EXPECT_NE(line.value(QStringLiteral("op")).toInt(), 8);
    }
}

// A reboot's light searches prove the rebooted camera only: the ONVIF devices
// were asked once, by the first search, and a wrong login is not tried again
// every round.
TEST_F(OnvifCli, LightSearchesDoNotAskTheOnvifDevicesAgain) {
    if (IsSkipped()) {
        return;
    }
    StartCameras(OnvifCameras("2") +
                 QStringList{QStringLiteral("--reboot-quiet-ms"), QStringLiteral("600")});
    QStringList reboot = Search({QStringLiteral("--username"), QStringLiteral("admin"),
                                 QStringLiteral("--password-file"), PasswordFile("wrong")});
    reboot[0] = QStringLiteral("reboot");
    reboot << QStringLiteral("--mac") << Text(m_cameras[1], "mac")
           << QStringLiteral("--back-within-ms") << QStringLiteral("20000");
    const ProgramResult run = RunProgram(ProgramPath("velmora-cli"), reboot);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    StopCameras();
    int refused = 0;
    for (const QJsonObject& line : m_log) {
        if (Text(line, "event") == QStringLiteral("onvif") &&
            line.value(QStringLiteral("credentials")).toBool() &&
            !line.value(QStringLiteral("accepted")).toBool() &&
            Text(line, "outcome") != QStringLiteral("missing")) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 3) << "one refused try per camera, by the first search alone";
}

}  // namespace
}  // namespace velmora::e2e
