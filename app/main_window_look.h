#pragma once

#include <QWidget>

#include "app/main_window_controls.h"
#include "ui/dialog_font.h"

namespace velmora {

// The dark scheme of the main window: dark background, white text, the version
// label in the accent colour, the mode label in the run-mode colour (the status
// line's messages take the colour of what they say) and a dark path field. The table, the progress
// bar and the buttons keep the style's look.
void ApplyMainWindowLook(QWidget& window, const MainWindowControls& controls);

}  // namespace velmora
