#include "commands/menu_entries.h"

namespace velmora {

std::vector<MenuEntry> ContextMenuEntries(const MenuState& state) {
    if (state.searching || state.updating) {
        return {};
    }
    if (state.selectedRows == 0) {
        if (state.rowCount == 0) {
            return {};
        }
        return {{ID_MENU_CLEAR, "Clear"}};
    }
    std::vector<MenuEntry> entries = {
        {ID_MENU_IP_CHANGE, "IP Change"}, {ID_MENU_UPDATE, "Update"}, {ID_MENU_DELETE, "Delete"},
        {ID_MENU_DHCP, "DHCP"},           {ID_MENU_REBOOT, "Reboot"},
    };
    if (state.adminMode) {
        entries.push_back({ID_MENU_AUTO_IP, "Auto IP"});
    }
    return entries;
}

}  // namespace velmora
