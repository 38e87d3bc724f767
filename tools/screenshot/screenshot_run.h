#pragma once

#include <optional>

#include <QSize>
#include <QString>

#include "app/velmora_dlg.h"

namespace velmora {

// What a picture of the window shows beyond one search, sorted by IP address.
struct WindowShot {
    QString findText;             // typed into the find field first
    std::optional<int> verified;  // 0 to 2: the first two rows show an IP change's outcomes
    std::optional<QSize> size;    // the window's size instead of its start size
    bool details = false;         // the Details dialog of the first row instead of the window
};

// Runs the window offscreen through one search and saves its picture as a
// PNG: 0 when saved. Prompts go to stderr instead of boxes, since nobody is
// there to close them.
int RunForScreenshot(const WindowOptions& options, const QString& path, const WindowShot& shot);

}  // namespace velmora
