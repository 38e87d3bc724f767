#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora {

// The context menu's command numbers. 1016 and 1017 are also the numbers of
// the NTSC/PAL and FACTORY buttons, so they are only ever mapped, never passed
// on as a button.
enum MenuCommand : int {
    ID_MENU_IP_CHANGE = 1016,
    ID_MENU_UPDATE = 1017,
    ID_MENU_CLEAR = 1018,
    ID_MENU_DELETE = 1019,
    ID_MENU_DHCP = 1020,
    ID_MENU_REBOOT = 1021,
    ID_MENU_AUTO_IP = 1022,
};

struct MenuEntry {
    MenuCommand command;
    std::string_view text;

    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct MenuState {
    bool searching = false;
    bool updating = false;
    bool adminMode = false;
    std::size_t selectedRows = 0;
    std::size_t rowCount = 0;
};

// The entries a right click offers, in menu order; empty when no menu opens.
std::vector<MenuEntry> ContextMenuEntries(const MenuState& state);

}  // namespace velmora
