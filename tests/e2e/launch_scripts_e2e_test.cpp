// The start scripts on a machine without a display: each names a way that
// works from a fresh clone instead of a program that is not built yet, and the
// headless demo shows simulated cameras. None of these cases builds anything.
#include <vector>

#include <QDir>
#include <QProcess>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// exitCode stays -1 when the script did not finish or died from a signal, so neither can pass for
// an expected status.
struct ScriptResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Edits a copy of the environment, so the test process and later cases keep their own display
// settings.
ScriptResult RunWithoutDisplay(const QString& script, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each of these can give a Qt program somewhere to draw; one inherited from a desktop session
    // would hide the case under test.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_SOURCE_DIR "/") + script, arguments);
    ScriptResult result;
    // A script that could not be started skips the 60 second wait, and both failures share the
    // message below.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish: " + process.readAllStandardError();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The texts are matched as substrings, so they need not be whole lines. A null notSaid means that
// nothing is forbidden.
struct ScriptCase {
    const char* script;
    QStringList arguments;
    int exitCode;
    std::vector<const char*> said;  // each on stdout or stderr
    const char* notSaid = nullptr;  // on neither
};

class LaunchScriptsTest : public E2eTest {};

TEST_F(LaunchScriptsTest, NameWhatWorksWithoutADisplay) {
    // An absolute path means the same directory whatever working directory the script uses.
    const QString build = QDir(QStringLiteral(VELMORA_BIN_DIR)).absolutePath();
    const ScriptCase cases[] = {
        {"run.sh",
         {QStringLiteral("--help")},
         0,
         {"./run.sh --demo", "./run.sh --build-only", "scripts/demo --headless build"}},
        // The window's path names the build first, never only a program it has not built.
        {"run.sh",
         {},
         1,
         {"run.sh: no display", "./run.sh --build-only, then scripts/demo --headless build"}},
        {"run.sh",
         {QStringLiteral("--interface"), QStringLiteral("lo")},
         1,
         {"./run.sh --build-only, then"}},
        {"run.sh",
         {QStringLiteral("--demo")},
         1,
         {"the demo without a window: ./run.sh --build-only, then scripts/demo --headless build"},
         "velmora-cli search"},
        {"run.sh",
         {QStringLiteral("--build-only"), QStringLiteral("--admin")},
         2,
         {"--build-only takes no other argument"}},
        {"scripts/demo", {build}, 1, {"without a window: scripts/demo --headless"}},
    };
    for (const ScriptCase& c : cases) {
        // The trace names the script and its arguments, and the checks below are EXPECTs, so one
        // failing case is identifiable and the remaining ones still run.
        SCOPED_TRACE(c.script + (" " + c.arguments.join(QLatin1Char(' ')).toStdString()));
        const ScriptResult result = RunWithoutDisplay(QString::fromLatin1(c.script), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // The streams are joined because a case states what is said, not on which stream.
        const QByteArray both = result.out + result.err;
        for (const char* text : c.said) {
            EXPECT_TRUE(both.contains(text)) << "missing: " << text << "\n" << both.toStdString();
        }
        if (c.notSaid != nullptr) {
            EXPECT_FALSE(both.contains(c.notSaid)) << both.toStdString();
        }
    }
}

// Runs the demo against the built programs and judges it by the shape of its CSV: one header line,
// then one line for each camera.
TEST_F(LaunchScriptsTest, HeadlessDemoListsTheSimulatedCameras) {
    const QString build = QDir(QStringLiteral(VELMORA_BIN_DIR)).absolutePath();
    const ScriptResult result = RunWithoutDisplay(
        QStringLiteral("scripts/demo"),
        {QStringLiteral("--headless"), build, QStringLiteral("--format"), QStringLiteral("csv")});
    // Fatal, since the line checks below would only add noise after a failed run.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Without trimming, the final newline would add an empty piece and make 14 out of 13 lines.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().contains("MAC Address")) << result.out.toStdString();
    EXPECT_EQ(lines.size(), 13) << "a header and twelve cameras:\n" << result.out.toStdString();
}

}  // namespace
}  // namespace velmora::e2e
