// The window program reads its command line and looks for a display before
// its GUI platform starts, which would abort: on a machine without a display
// every start ends with a clear status and at most one line of reason.
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

struct TextCase {
    const char* program;
    QStringList arguments;
    int exitCode;
    const char* expectedOut;         // on stdout
    const char* expectedErr;         // on stderr: with a non-zero status, its only line
    const char* platform = nullptr;  // QT_QPA_PLATFORM, unset when null
};

class TextWithoutDisplayTest : public E2eTest {};

TEST_F(TextWithoutDisplayTest, AnswersWithoutAGuiPlatform) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        bare.remove(QString::fromLatin1(name));
    }
    bare.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    const auto args = [](std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* text : texts) {
            list.append(QString::fromUtf8(text));
        }
        return list;
    };
    const TextCase cases[] = {
        {"velmora", args({"--help"}), 0, "--interface <NAME>", ""},
        {"velmora", args({"--admin", "-h"}), 0, "Usage:", ""},
        {"velmora", args({"--version"}), 0, "velmora " VELMORA_VERSION_TEXT "\n", ""},
        // A wrong option is reported even beside --help.
        {"velmora", args({"--bogus"}), 2, "", "velmora: Unknown option 'bogus'."},
        {"velmora", args({"--no-such-option", "--help"}), 2, "", "Unknown option 'no-such-option'"},
        {"velmora", args({"--interface"}), 2, "", "velmora: Missing value after '--interface'."},
        {"velmora", args({"--admin", "stray"}), 2, "", "velmora: unexpected argument 'stray'"},
        {"velmora", args({"--interface", "no-such-interface"}), 2, "",
         "velmora: interface 'no-such-interface' has no IPv4 address that is up"},
        {"velmora", args({"--search-ms", "0"}), 2, "", "--search-ms takes a whole number"},
        {"velmora", args({"--onvif-port", "0"}), 2, "", "--onvif-port takes a port number"},
        {"velmora", args({"--onvif-port", "65536"}), 2, "", "--onvif-port takes a port number"},
        {"velmora", args({"--onvif-port", "x"}), 2, "", "--onvif-port takes a port number"},
        {"velmora", args({"--no-onvif", "--onvif-port", "3710"}), 1, "", "velmora: no display"},
        // Nothing wrong, but no window can open.
        {"velmora", args({}), 1, "", "velmora: no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"velmora", args({"--admin", "--interface", "lo"}), 1, "", "velmora: no display"},
        // Every card named is checked, not only the last one.
        {"velmora", args({"--interface", "no-such0", "--interface", "lo"}), 2, "",
         "velmora: interface 'no-such0' has no IPv4 address that is up"},
        {"velmora", args({"--interface", "lo", "--interface", "lo"}), 1, "", "velmora: no display"},
        // Qt's own options are not unknown ones.
        {"velmora", args({"-style", "Fusion", "--admin"}), 1, "", "velmora: no display"},
        {"velmora", args({"--admin"}), 1, "", "the platform xcb needs DISPLAY", "xcb"},
        {"velmora-cli", args({"--version"}), 0, "velmora-cli " VELMORA_VERSION_TEXT "\n", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.program + (" " + c.arguments.join(QLatin1Char(' ')).toStdString()));
        QProcessEnvironment environment = bare;
        if (c.platform != nullptr) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        }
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
        if (c.exitCode != 0) {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora::e2e
