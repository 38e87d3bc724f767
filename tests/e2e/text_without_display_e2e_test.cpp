// --help and --version answer on a machine without a display: the window
// program reads them before its GUI platform starts, which would abort.
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

struct TextCase {
    const char* program;
    QStringList arguments;
    int exitCode;
    const char* expectedOut;  // on stdout
    const char* expectedErr;  // on stderr, or empty
};

class TextWithoutDisplayTest : public E2eTest {};

TEST_F(TextWithoutDisplayTest, AnswersWithoutAGuiPlatform) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    const TextCase cases[] = {
        {"velmora", {QStringLiteral("--help")}, 0, "--interface <NAME>", ""},
        {"velmora", {QStringLiteral("--admin"), QStringLiteral("-h")}, 0, "Usage:", ""},
        {"velmora", {QStringLiteral("--version")}, 0, "velmora " VELMORA_VERSION_TEXT "\n", ""},
        {"velmora",
         {QStringLiteral("--no-such-option"), QStringLiteral("--help")},
         1,
         "",
         "Unknown option 'no-such-option'"},
        {"velmora-cli",
         {QStringLiteral("--version")},
         0,
         "velmora-cli " VELMORA_VERSION_TEXT "\n",
         ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.program + (" " + c.arguments.join(QLatin1Char(' ')).toStdString()));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ProgramPath(c.program), c.arguments);
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForFinished(30000)) << "still running";
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(out.contains(c.expectedOut)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.expectedErr)) << err.toStdString();
    }
}

}  // namespace
}  // namespace velmora::e2e
