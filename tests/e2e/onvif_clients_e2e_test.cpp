// The simulated cameras' ONVIF face against clients that no one here wrote:
// npm's onvif package and Debian's onvif-util.
#include <map>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

QStringList Args(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

const QString kClients = QStringLiteral(VELMORA_SOURCE_DIR "/tests/onvif-clients");

class OnvifClients : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            << "node is missing: scripts/install-deps installs it";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("onvif-util")).isEmpty())
            << "onvif-util is missing: scripts/install-deps installs onvif-tools";
        ASSERT_TRUE(QFile::exists(kClients + QStringLiteral("/node_modules/onvif/package.json")))
            << "npm's onvif is missing: scripts/install-deps runs npm ci in "
            << kClients.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_passwordFile = m_dir.filePath(QStringLiteral("password"));
        QFile file(m_passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("s3cret:pw");
    }

    // Every camera by its address, as camsim itself describes it.
    std::map<QString, QJsonObject> Cameras(const QStringList& arguments) {
        const ProgramResult printed =
            RunProgram(ProgramPath("velmora-camsim"), arguments + Args({"--print-cameras"}));
        std::map<QString, QJsonObject> cameras;
        for (const QJsonObject& camera : ParseJsonLines(printed.out)) {
            cameras[Text(camera, "ip")] = camera;
        }
        return cameras;
    }

    // The clients' document; camsim runs in a network of its own (see in-own-network).
    QJsonObject RunClients(const QStringList& camsimArguments) {
        const ProgramResult run = RunProgram(
            kClients + QStringLiteral("/in-own-network"),
            QStringList{QStringLiteral("node"), kClients + QStringLiteral("/against-camsim.js"),
                        ProgramPath("velmora-camsim"), m_passwordFile, QStringLiteral("1500"),
                        QStringLiteral("--")} +
                camsimArguments,
            std::chrono::seconds(110));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }

    static std::map<QString, QJsonObject> RowsOf(const QJsonObject& document, const char* key) {
        std::map<QString, QJsonObject> rows;
        for (const QJsonValue row :
             document[QLatin1String(key)][QLatin1String("cameras")].toArray()) {
            rows[row[QLatin1String("hostname")].toString()] = row.toObject();
        }
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_passwordFile;
};

TEST_F(OnvifClients, FindEveryCameraAndReadItOnlyWithTheRightLogin) {
    // One camera asks for HTTP Digest, one speaks nothing but ONVIF, and every
    // clock is two hours ahead: the login must be made in the camera's time.
    const QStringList arguments = Args(
        {"--count", "3", "--first-ip", "127.0.61.1", "--onvif", "0,1", "--onvif-only", "2",
         "--onvif-http-digest", "1", "--onvif-user", "admin:s3cret:pw", "--clock-skew-s", "7200"});
    const auto cameras = Cameras(arguments);
    ASSERT_EQ(cameras.size(), 3U);
    const QJsonObject document = RunClients(arguments);
    EXPECT_EQ(document[QLatin1String("camsimExit")].toInt(), 0);

    const auto login = RowsOf(document, "login");
    const auto wrong = RowsOf(document, "wrongLogin");
    const auto none = RowsOf(document, "noLogin");
    const QString util = document[QLatin1String("onvifUtil")][QLatin1String("out")].toString();
    for (const auto& [ip, camera] : cameras) {
        SCOPED_TRACE(ip.toStdString());
        ASSERT_TRUE(login.contains(ip));
        const QJsonObject row = login.at(ip);
        EXPECT_EQ(row[QLatin1String("port")].toInt(), camera[QLatin1String("http_port")].toInt());
        const QJsonObject info = row[QLatin1String("info")].toObject();
        EXPECT_EQ(info[QLatin1String("manufacturer")].toString(), QStringLiteral("Velmora Sim"));
        EXPECT_TRUE(info[QLatin1String("model")].toString().startsWith(QStringLiteral("VS-")));
        EXPECT_EQ(info[QLatin1String("firmwareVersion")].toVariant().toString(),
                  Text(camera, "version"));
        const QJsonArray interfaces = row[QLatin1String("interfaces")].toArray();
        ASSERT_EQ(interfaces.size(), 1);
        EXPECT_EQ(interfaces[0][QLatin1String("mac")].toString(), Text(camera, "mac"));
        EXPECT_EQ(interfaces[0][QLatin1String("ipv4")].toString(), ip);
        // A wrong password and none are refused: nothing of the camera is read.
        for (const auto* refused : {&wrong, &none}) {
            ASSERT_TRUE(refused->contains(ip));
            EXPECT_FALSE(refused->at(ip).contains(QLatin1String("info")));
            EXPECT_FALSE(refused->at(ip)[QLatin1String("error")].toString().isEmpty());
        }
        EXPECT_TRUE(util.contains(ip + QLatin1Char(' '))) << util.toStdString();
    }
    EXPECT_TRUE(util.contains(QStringLiteral("Found 3 cameras"))) << util.toStdString();
}

TEST_F(OnvifClients, ReadEveryCameraWithoutALoginWhenNoneIsAsked) {
    const QStringList arguments =
        Args({"--count", "2", "--first-ip", "127.0.62.1", "--onvif", "all"});
    const auto cameras = Cameras(arguments);
    const auto none = RowsOf(RunClients(arguments), "noLogin");
    ASSERT_EQ(none.size(), cameras.size());
    for (const auto& [ip, camera] : cameras) {
        ASSERT_TRUE(none.contains(ip)) << ip.toStdString();
        EXPECT_EQ(none.at(ip)[QLatin1String("interfaces")][0][QLatin1String("mac")].toString(),
                  Text(camera, "mac"));
    }
}

TEST_F(OnvifClients, StillFindAGarbageCameraOnceAndRefuseItsJunk) {
    const QStringList arguments = Args(
        {"--count", "2", "--first-ip", "127.0.63.1", "--onvif", "all", "--onvif-garbage", "0"});
    const QJsonObject document = RunClients(arguments);
    const QJsonObject login = document[QLatin1String("noLogin")].toObject();
    // Cut short, DOCTYPE and foreign are refused; the padded match is its own again.
    EXPECT_EQ(login[QLatin1String("rejected")].toInt(), 3);
    EXPECT_EQ(login[QLatin1String("cameras")].toArray().size(), 2);
}

}  // namespace
}  // namespace velmora::e2e
