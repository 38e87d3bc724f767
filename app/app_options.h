#pragma once

#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "app/velmora_dlg.h"

namespace velmora {

// What a start of the program is asked to do.
enum class AppRequest { Window, Help, Version };

struct AppOptions {
    AppRequest request = AppRequest::Window;
    // The text --help prints.
    QString helpText;
    WindowOptions window;
    // For the start-up benchmark: report when the window is first shown, then
    // close it. Hidden from --help.
    bool quitWhenShown = false;
    // Qt's own -platform and -display, which decide whether a display is needed.
    QString platform;
    QString display;
};

// The window's own options (--admin, --interface, --no-onvif, --onvif-port,
// --search-ms), shared with the tools that open the window.
void AddWindowOptions(QCommandLineParser& parser);
// A bad value is returned as the message.
std::optional<std::string> ReadWindowOptions(const QCommandLineParser& parser,
                                             WindowOptions& window);

// Reads the whole command line, the program's name first. Needs no
// application object, so it runs before the GUI platform starts; prints and
// ends nothing. Bad usage (unknown option, missing value, stray word, bad
// value) is returned as a one-line message.
std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options);

// The standard cycle (10 s of requests, 4 s of listening) scaled to last about
// `totalMs`.
SearchTiming ScaledSearchTiming(int totalMs);

}  // namespace velmora
