#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace velmora {

struct MenuEntry {
    Command command;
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
