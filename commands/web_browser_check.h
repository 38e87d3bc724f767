#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// How to ask the desktop for its default web browser, and for how long.
struct BrowserQuery {
    QString program = QStringLiteral("xdg-settings");
    QStringList arguments = {QStringLiteral("get"), QStringLiteral("default-web-browser")};
    int timeoutMs = 2000;
};

// True when the query names a browser: the program ran, exited with 0 in time
// and printed a name. A missing program, a failure, a time-out or an empty
// answer all mean that no browser is set up. Started with an argument list,
// never through a shell; waits at most the query's time.
bool DefaultWebBrowserSetUp(const BrowserQuery& query = {});

}  // namespace velmora
