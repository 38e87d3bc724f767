#pragma once

#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "app/velmora_dlg.h"

namespace velmora {

struct AppOptions {
    WindowOptions window;
    // For the start-up benchmark: report when the window is first shown, then
    // close it. Hidden from --help.
    bool quitWhenShown = false;
};

// The window's own options (--admin, --interface, --search-ms), shared with
// the tools that open the window.
void AddWindowOptions(QCommandLineParser& parser);
// A bad value is returned as the message.
std::optional<std::string> ReadWindowOptions(const QCommandLineParser& parser,
                                             WindowOptions& window);

// Reads the command line; --help and --version print and end the program. A
// bad value is returned as the message.
std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options);

// The standard cycle (10 s of requests, 4 s of listening) scaled to last about
// `totalMs`.
SearchTiming ScaledSearchTiming(int totalMs);

}  // namespace velmora
