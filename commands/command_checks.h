#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/camera_list.h"

namespace velmora {

// True when any of the rows has the DHCP bit set in its stored record.
bool AnyInDhcpMode(const CameraList& cameras, const std::vector<std::size_t>& rows);

// True when two rows of the whole table, selected or not, show the same
// "IP Address" text or the same "MAC Address" text (exact, case-sensitive).
bool HasRepeatedAddressTexts(const CameraList& cameras);

// UPDATE's checks before anything is sent, in their order: the message that
// refuses it, or nothing when it may go on. The window and the command line
// both ask this.
std::optional<std::string_view> UpdateRefusal(bool pathGiven, const CameraList& cameras);

}  // namespace velmora
