#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "browser/velmora_dlg.h"

namespace velmora {

struct AppOptions {
    WindowOptions window;
    // Offscreen picture of the window after one search; used by the
    // screenshot script, hidden from --help.
    QString screenshotPath;
    // With screenshotPath: a picture of this dialog (by its screenshot name)
    // with a sample camera instead of the window. Hidden from --help.
    QString screenshotDialog;
    // With screenshotPath: typed into the find field before the picture.
    // Hidden from --help.
    QString screenshotFind;
    // For the start-up benchmark: report when the window is first shown, then
    // close it. Hidden from --help.
    bool quitWhenShown = false;
};

// Reads the command line; --help and --version print and end the program. A
// bad value is returned as the message.
std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options);

// The standard cycle (10 s of requests, 4 s of listening) scaled to last about
// `totalMs`.
SearchTiming ScaledSearchTiming(int totalMs);

}  // namespace velmora
