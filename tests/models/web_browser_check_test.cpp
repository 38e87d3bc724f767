// The question for the desktop's web browser, asked of stand-in programs: only
// a program that ran, succeeded in time and named something counts.
#include "commands/web_browser_check.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WebBrowserCheck, AsksTheDesktopsSettings) {
    const BrowserQuery query;
    EXPECT_EQ(query.program, QStringLiteral("xdg-settings"));
    EXPECT_EQ(query.arguments,
              (QStringList{QStringLiteral("get"), QStringLiteral("default-web-browser")}));
    EXPECT_GT(query.timeoutMs, 0);
}

// The ls case prints the contents of an existing file and then fails on the missing path, so its
// output alone would look like a name. It shows that the exit status counts as well as the text.
TEST(WebBrowserCheck, OnlyANameFromAProgramThatSucceededIsABrowser) {
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        bool setUp;
    } cases[] = {
        {"a name", QStringLiteral("echo"), {QStringLiteral("firefox-esr.desktop")}, true},
        {"nothing said", QStringLiteral("true"), {}, false},
        {"only blanks", QStringLiteral("printf"), {QStringLiteral(" \n\t\n")}, false},
        {"a failure", QStringLiteral("false"), {}, false},
        {"output, then a failure",
         QStringLiteral("ls"),
         {QStringLiteral("/proc/self/status"), QStringLiteral("/velmora-no-such-file")},
         false},
        {"no such program", QStringLiteral("velmora-no-such-program"), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Five seconds is far more than these short programs need, so a false answer here comes
        // from the program's result and not from the time-out.
        EXPECT_EQ(DefaultWebBrowserSetUp({c.program, c.arguments, 5000}), c.setUp);
    }
}

TEST(WebBrowserCheck, AProgramThatHangsIsStoppedAtTheTimeOut) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DefaultWebBrowserSetUp({QStringLiteral("sleep"), {QStringLiteral("60")}, 200}));
    // The bound lies far above the 200 ms time-out and far below the 60 seconds of the sleep. A
    // slow machine still passes, while waiting for the program to end would fail.
    EXPECT_LT(clock.elapsed(), 10000) << "the wait ends with the time-out, not with the program";
}

}  // namespace
}  // namespace velmora
