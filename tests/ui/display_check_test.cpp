// Which display servers the window program probes before Qt's platform starts,
// the line it says when none answers, and the probes against real sockets.
#include "app/display_check.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/display_probe.h"

namespace velmora {
namespace {

using Targets = std::vector<DisplayTarget>;

const DisplayTarget kX1{DisplayServer::kX11, ":1", "DISPLAY"};
const DisplayTarget kWayland{DisplayServer::kWayland, "wl-test", "WAYLAND_DISPLAY"};

TEST(DisplayTargets, ThePlatformQtWillTry) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        const char* platform;  // the -platform option
        const char* display;   // the -display option
        Targets expected;
    };
    const Case cases[] = {
        {{}, "", "", {}},
        {{{"DISPLAY", ":1"}}, "", "", {kX1}},
        {{{"WAYLAND_DISPLAY", "wl-test"}}, "", "", {kWayland}},
        // Qt falls back from Wayland to X11: either one answering is enough.
        {{{"WAYLAND_DISPLAY", "wl-test"}, {"DISPLAY", ":1"}}, "", "", {kWayland, kX1}},
        {{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":1"}}, "", "", {}},
        {{{"QT_QPA_PLATFORM", "minimal"}, {"WAYLAND_DISPLAY", "wl-test"}}, "", "", {}},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wl-test"}, {"DISPLAY", ":1"}},
         "",
         "",
         {kX1}},
        {{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, "", "", {kX1}},
        {{{"QT_QPA_PLATFORM", "wayland"}},
         "",
         "",
         {{DisplayServer::kWayland, "wayland-0", "WAYLAND_DISPLAY"}}},
        {{{"QT_QPA_PLATFORM", "wayland-egl;xcb"},
          {"WAYLAND_DISPLAY", "wl-test"},
          {"DISPLAY", ":1"}},
         "",
         "",
         {kWayland, kX1}},
        // A fallback that needs no display server: nothing can abort.
        {{{"QT_QPA_PLATFORM", "wayland;offscreen"}, {"WAYLAND_DISPLAY", "wl-test"}}, "", "", {}},
        // The command line's options before the environment.
        {{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":1"}}, "xcb", "", {kX1}},
        {{{"DISPLAY", ":1"}}, "", ":5", {{DisplayServer::kX11, ":5", "-display"}}},
        // An open connection handed over would be used up by a probe.
        {{{"WAYLAND_SOCKET", "3"}, {"WAYLAND_DISPLAY", "wl-test"}}, "", "", {}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        std::string trace;
        for (const auto& [name, value] : c.environment) {
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            trace += std::string(name) + "=" + value + " ";
        }
        SCOPED_TRACE(trace + "-platform " + c.platform + " -display " + c.display);
        EXPECT_EQ(DisplayTargets(environment, QString::fromLatin1(c.platform),
                                 QString::fromLatin1(c.display)),
                  c.expected);
    }
}

TEST(UnreachableDisplay, OneAnsweringTargetIsEnough) {
    std::vector<std::string> asked;
    const auto answering = [&](const char* name) {
        return [&asked, name](const DisplayTarget& target) {
            asked.push_back(target.name);
            return target.name == name;
        };
    };
    EXPECT_EQ(UnreachableDisplay({}, answering("")), std::nullopt);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(UnreachableDisplay({kWayland, kX1}, answering(":1")), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::string>{"wl-test", ":1"}));
    asked.clear();
    EXPECT_EQ(UnreachableDisplay({kWayland, kX1}, answering("wl-test")), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::string>{"wl-test"})) << "stops at the first that answers";

    EXPECT_EQ(UnreachableDisplay({kWayland, kX1}, answering("none")),
              "cannot connect to the Wayland display wl-test (WAYLAND_DISPLAY) nor the X display "
              ":1 (DISPLAY); velmora-cli search finds the cameras without one");
    EXPECT_EQ(UnreachableDisplay({{DisplayServer::kX11, "", "DISPLAY"}}, answering("none")),
              "cannot connect to the X display (DISPLAY is unset); velmora-cli search finds the "
              "cameras without one");
}

TEST(DisplayProbe, WaylandAnswersWhereASocketListens) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("wl-probe"));
    EXPECT_FALSE(WaylandDisplayAnswers(path.toStdString()));
    QLocalServer server;
    ASSERT_TRUE(server.listen(path)) << server.errorString().toStdString();
    EXPECT_TRUE(WaylandDisplayAnswers(path.toStdString()));

    // A plain name is looked up in the runtime directory.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    QLocalServer named;
    ASSERT_TRUE(named.listen(QDir(runtime).filePath(QStringLiteral("wl-probe-named"))));
    EXPECT_TRUE(WaylandDisplayAnswers("wl-probe-named"));
    EXPECT_FALSE(WaylandDisplayAnswers("wl-probe-absent"));
}

TEST(DisplayProbe, X11AnswersWhileTheServerRuns) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }
    // The server picks a free display number and writes it on its stdout.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(20000)) {
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
    const std::string display = ":" + number.trimmed().toStdString();

    EXPECT_TRUE(X11DisplayAnswers(display)) << display;
    EXPECT_FALSE(X11DisplayAnswers("not a display name"));
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_FALSE(X11DisplayAnswers(display)) << display << " after the server closed";
}

}  // namespace
}  // namespace velmora
