#pragma once

#include <array>
#include <optional>

#include "app/control_ids.h"
#include "commands/command.h"

namespace velmora {

// The one place where the window's buttons become commands. NTSC/PAL is hidden
// and stands for none.
struct ButtonCommand {
    ControlId id;
    Command command;
};

inline constexpr std::array<ButtonCommand, 12> kButtonCommands = {{
    {IDC_START, Command::kStart},
    {IDC_IP_CHANGE, Command::kIpChange},
    {IDC_UPDATE, Command::kUpdate},
    {IDC_ALL_CLEAR, Command::kClear},
    {IDC_DELETE, Command::kDelete},
    {IDC_WEB, Command::kWeb},
    {IDC_DHCP, Command::kDhcp},
    {IDC_REBOOT, Command::kReboot},
    {IDC_AUTO_IP, Command::kAutoIp},
    {IDC_MAC, Command::kMac},
    {IDC_FACTORY, Command::kFactory},
    {IDC_BROWSE, Command::kBrowse},
}};

constexpr std::optional<Command> CommandOfButton(int id) {
    for (const ButtonCommand& entry : kButtonCommands) {
        if (entry.id == id) {
            return entry.command;
        }
    }
    return std::nullopt;
}

// Disabled while an update runs, in this order, and enabled again in the same
// order when its last upload has ended. START, the path edit and the table stay.
inline constexpr std::array<ControlId, 11> kUpdateLockedControls = {
    IDC_BROWSE, IDC_IP_CHANGE, IDC_UPDATE,  IDC_ALL_CLEAR, IDC_DELETE, IDC_WEB,
    IDC_DHCP,   IDC_REBOOT,    IDC_AUTO_IP, IDC_MAC,       IDC_FACTORY};

}  // namespace velmora
