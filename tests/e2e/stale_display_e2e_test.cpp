// A display that is named but does not answer (a closed X server, a Wayland
// socket that is gone) ends the window program with one line of reason and
// status 1, as no display at all does, before Qt's platform would abort it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// An X display number no server holds here: its socket is absent. Abstract
// sockets are the network namespace's own, and this one is private.
QString FreeXDisplay() {
    for (int n = 300; n < 1000; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
            return QStringLiteral(":%1").arg(n);
        }
    }
    return {};
}

struct StaleCase {
    const char* what;
    bool x11;                 // DISPLAY names the free X display
    const char* wayland;      // WAYLAND_DISPLAY, unset when null
    const char* platform;     // QT_QPA_PLATFORM, unset when null
    const char* expectedErr;  // part of the only line on stderr
};

class StaleDisplayTest : public E2eTest {};

TEST_F(StaleDisplayTest, SaysSoOnOneLineAndExitsOne) {
    const QString display = FreeXDisplay();
    ASSERT_FALSE(display.isEmpty());
    const StaleCase cases[] = {
        {"closed X server", true, nullptr, nullptr, "cannot connect to the X display :"},
        {"closed X server, xcb asked for", true, nullptr, "xcb",
         "cannot connect to the X display :"},
        {"Wayland socket gone", false, "velmora-no-such-wayland", nullptr,
         "cannot connect to the Wayland display velmora-no-such-wayland"},
        {"Wayland socket gone, wayland asked for", false, "velmora-no-such-wayland", "wayland",
         "cannot connect to the Wayland display velmora-no-such-wayland"},
        {"both gone", true, "velmora-no-such-wayland", nullptr,
         "cannot connect to the Wayland display velmora-no-such-wayland (WAYLAND_DISPLAY) nor "
         "the X display :"},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (c.x11) {
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        if (c.wayland != nullptr) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.wayland));
        }
        if (c.platform != nullptr) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ProgramPath("velmora"),
                      {QStringLiteral("--interface"), QStringLiteral("lo")});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForFinished(30000)) << "still running";
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.startsWith("velmora: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.expectedErr)) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        if (c.x11) {
            EXPECT_TRUE(err.contains(display.toLatin1())) << err.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora::e2e
