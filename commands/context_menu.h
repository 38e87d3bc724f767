#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "commands/menu_entries.h"

namespace velmora {

// The camera table's pop-up menu: plain text entries, top left corner at the
// given screen position; the chosen entry's command, or nothing when dismissed.
std::optional<Command> ExecContextMenu(QWidget* parent, const std::vector<MenuEntry>& entries,
                                       const QPoint& screenPosition);

}  // namespace velmora
