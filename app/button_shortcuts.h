#pragma once

#include <array>
#include <string_view>

#include <QKeyCombination>

namespace velmora {

// The main window's buttons by key, each shown in its button's tooltip. A key
// whose button is hidden or disabled does nothing. Changes to the cameras
// that cannot be taken back (REBOOT, FACTORY) want Shift as well.
struct ButtonShortcut {
    std::string_view objectName;
    QKeyCombination keys;
    std::string_view tip = {};  // the button's text when empty
};

inline constexpr std::array<ButtonShortcut, 15> kButtonShortcuts = {{
    {"startButton", QKeyCombination(Qt::Key_F5), "START"},
    {"ipChangeButton", Qt::CTRL | Qt::SHIFT | Qt::Key_I},
    {"updateButton", Qt::CTRL | Qt::Key_U},
    {"allClearButton", Qt::CTRL | Qt::Key_L},
    {"deleteButton", QKeyCombination(Qt::Key_Delete)},
    {"webButton", Qt::CTRL | Qt::SHIFT | Qt::Key_W},
    {"dhcpButton", Qt::CTRL | Qt::Key_D},
    {"rebootButton", Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    {"autoIpButton", Qt::CTRL | Qt::SHIFT | Qt::Key_A},
    {"macButton", Qt::CTRL | Qt::Key_M},
    {"factoryButton", Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    {"browseButton", Qt::CTRL | Qt::Key_B, "Choose the firmware file"},
    {"exportButton", Qt::CTRL | Qt::Key_S},
    {"planButton", Qt::CTRL | Qt::Key_O},
    {"reportButton", Qt::CTRL | Qt::Key_P},
}};

}  // namespace velmora
