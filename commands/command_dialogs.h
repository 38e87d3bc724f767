#pragma once

#include <optional>

#include <QWidget>

#include "commands/command_prompts.h"

namespace velmora {

// The window's answers to the commands' questions: the real dialogs, modal to
// `parent`.
std::optional<IpChangeAnswer> ExecIpChangeDialog(QWidget* parent, int selectedCount,
                                                 const SearchPacket& record);
std::optional<bool> ExecSelectDialog(QWidget* parent, SelectMode mode, int selectedCount);

}  // namespace velmora
