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
        return {{Command::kClear, "Clear"}};
    }
    std::vector<MenuEntry> entries = {
        {Command::kIpChange, "IP Change"}, {Command::kUpdate, "Update"},
        {Command::kDelete, "Delete"},      {Command::kDhcp, "DHCP"},
        {Command::kReboot, "Reboot"},
    };
    if (state.adminMode) {
        entries.push_back({Command::kAutoIp, "Auto IP"});
    }
    return entries;
}

}  // namespace velmora
