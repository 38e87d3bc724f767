// velmora-cli with no --username takes the keyring's default login from a
// Secret Service of the test's own, and the password shows nowhere: not in
// any output, the journal, the report and its attachments, nor any file
// written under the test's folders.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>

#include "cameras_fixture.h"
#include "onvif/keyring_credentials.h"
#include "tests/keyring/private_session.h"
#include "tests/support/wait_until.h"

namespace velmora::e2e {
namespace {

constexpr char kPassword[] = "keyring-Onvif-Secret-53";
const QString kOnvifPort = QStringLiteral("43753");

class KeyringCli : public CamerasTest {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<test::PrivateSecretService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override {
        CamerasTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_FALSE(service->problem()) << *service->problem();
        // The default login, as "Remember in the keyring" would keep it.
        onvif::KeyringCredentials keyring;
        std::optional<std::optional<std::string>> stored;
        keyring.Store(std::nullopt, onvif::Credential("admin", kPassword),
                      [&](std::optional<std::string> error) { stored = std::move(error); });
        ASSERT_TRUE(test::WaitUntil([&] { return stored.has_value(); }));
        ASSERT_FALSE(*stored) << **stored;
        // Camera 0 speaks both Velmora's record and ONVIF, camera 1 only ONVIF.
        StartCameras({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-ip"),
                      QStringLiteral("127.0.53.1"), QStringLiteral("--onvif"),
                      QStringLiteral("all"), QStringLiteral("--onvif-only"), QStringLiteral("1"),
                      QStringLiteral("--onvif-port"), kOnvifPort, QStringLiteral("--onvif-user"),
                      QStringLiteral("admin:") + QLatin1String(kPassword)});
    }

    ProgramResult Cli(const QStringList& words) {
        const ProgramResult run = RunProgram(
            ProgramPath("velmora-cli"),
            words + QuickSearch() + QStringList{QStringLiteral("--onvif-port"), kOnvifPort},
            std::chrono::seconds(120));
        outputs.push_back(run.out + run.err);
        return run;
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static inline std::unique_ptr<test::PrivateSecretService> service;
    std::vector<QByteArray> outputs;  // every program's stdout and stderr
};

// Every file under a folder whose bytes hold the text.
QStringList FilesHolding(const QString& folder, const QByteArray& text, int& read) {
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            ++read;
            if (file.readAll().contains(text)) {
                holding << file.fileName();
            }
        }
    }
    return holding;
}

TEST_F(KeyringCli, TheKeyringsDefaultLoginDescribesTheCamerasAndThePasswordShowsNowhere) {
    if (IsSkipped()) {
        return;
    }
    const ProgramResult search =
        Cli({QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray rows = OnlyList(search.out, "cameras");
    ASSERT_EQ(rows.size(), 2) << search.out.toStdString();
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        SCOPED_TRACE(Text(row, "ip").toStdString());
        EXPECT_EQ(Text(row, "onvif_access"), QStringLiteral("signed"));
        EXPECT_EQ(Text(row, "maker"), QStringLiteral("Velmora Sim"));
        EXPECT_FALSE(Text(row, "mac").isEmpty()) << "known only with the login";
    }

    // A change that is journaled, then the report of it, with the same login.
    const QString mac = Text(m_cameras[0], "mac");
    const ProgramResult dhcp =
        Cli({QStringLiteral("dhcp"), QStringLiteral("off"), QStringLiteral("--mac"), mac,
             QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(dhcp.exitCode, 0) << dhcp.err.toStdString();
    const ProgramResult report =
        Cli({QStringLiteral("report"), QStringLiteral("-o"), Path("site.pdf")});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const ProgramResult text =
        RunProgram(QStringLiteral("pdftotext"), {Path("site.pdf"), QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(mac.toLatin1())) << "the report lists the camera";
    outputs.push_back(text.out);
    ASSERT_TRUE(QDir().mkpath(Path("attached")));
    const ProgramResult saved = RunProgram(
        QStringLiteral("pdfdetach"),
        {QStringLiteral("-saveall"), QStringLiteral("-o"), Path("attached"), Path("site.pdf")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    ASSERT_TRUE(QFile::exists(Path("attached/journal.jsonl")));
    StopCameras();

    QFile journal(Path("state/velmora/journal.jsonl"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly)) << "the change was journaled";
    EXPECT_TRUE(journal.readAll().contains(mac.toLatin1()));
    for (const QByteArray& output : outputs) {
        EXPECT_FALSE(output.contains(kPassword)) << output.toStdString();
    }
    // The test's folder (journal, report, attachments) and its home: the
    // keyring keeps its entries encrypted, and nothing else holds the secret.
    int read = 0;
    EXPECT_EQ(FilesHolding(m_dir.path(), kPassword, read), QStringList());
    EXPECT_EQ(FilesHolding(qEnvironmentVariable("HOME"), kPassword, read), QStringList());
    EXPECT_GE(read, 4) << "the files written were read";
}

}  // namespace
}  // namespace velmora::e2e
