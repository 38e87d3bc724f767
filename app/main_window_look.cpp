/*
 * Styles the window and four widgets through the pointers MainWindowControls holds, so it runs
 * once those widgets are built.
 */
#include "app/main_window_look.h"

#include "ui/dark_palette.h"

namespace velmora {

void ApplyMainWindowLook(QWidget& window, const MainWindowControls& controls) {
    ApplyDarkBackground(window);
    SetTextColour(*controls.versionLabel(), kAccentColour);
    SetTextColour(*controls.modeLabel(), kRunModeColour);
    SetTextColour(*controls.statusLine(), kRunModeColour);
    ApplyDarkField(*controls.firmwarePath());
}

}  // namespace velmora
