#pragma once

#include <array>
#include <string_view>

#include "app/main_window_layout.h"

namespace velmora {

// MORE sits right of REPORT, in the column of the fourth command button and
// as tall as every button.
inline constexpr ControlPlacement kMoreButtonLayout = {
    IDC_MORE, ControlKind::kPushButton, "MORE", {CommandButtonLeft(IDC_DELETE), 40, 66, 25}};

inline constexpr std::string_view kMoreButtonName = "moreButton";
inline constexpr std::string_view kMoreMenuName = "moreMenu";

// The window's functions beyond its buttons and its context menu.
enum class MoreCommand {
    kDetails,
};

struct MoreMenuEntry {
    MoreCommand command;
    std::string_view text;
    // Works anywhere in the window, also while the table has the focus.
    std::string_view shortcut;
    std::string_view objectName;
};

// MORE's drop-down, top first: a new function adds its entry here and its
// case to the window's OnMoreCommand.
inline constexpr std::array<MoreMenuEntry, 1> kMoreMenuEntries = {{
    {MoreCommand::kDetails, "Details...", "Ctrl+I", "detailsAction"},
}};

}  // namespace velmora
