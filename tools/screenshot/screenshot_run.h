#pragma once

#include <QString>

#include "app/velmora_dlg.h"

namespace velmora {

// Runs the window offscreen through one search, sorted by IP address, and saves
// its picture as a PNG: 0 when saved. Prompts go to stderr instead of boxes,
// since nobody is there to close them. A find text, when given, is typed into
// the find field first.
int RunForScreenshot(const WindowOptions& options, const QString& path,
                     const QString& findText = {});

}  // namespace velmora
