#pragma once

#include <QString>

#include "app/velmora_dlg.h"

namespace velmora {

// Runs the window offscreen through one search, sorted by IP address, and saves
// its picture as a PNG: 0 when saved. Prompts go to stderr instead of boxes,
// since nobody is there to close them.
int RunForScreenshot(const WindowOptions& options, const QString& path);

}  // namespace velmora
