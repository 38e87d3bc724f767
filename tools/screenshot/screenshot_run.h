#pragma once

#include <optional>

#include <QString>

#include "app/velmora_dlg.h"

namespace velmora {

// Runs the window offscreen through one search, sorted by IP address, and saves
// its picture as a PNG: 0 when saved. Prompts go to stderr instead of boxes,
// since nobody is there to close them. A find text, when given, is typed into
// the find field first. With `verified` (0 to 2), the first two rows show the
// outcomes of an IP change, that many of them verified.
int RunForScreenshot(const WindowOptions& options, const QString& path,
                     const QString& findText = {}, std::optional<int> verified = {});

}  // namespace velmora
