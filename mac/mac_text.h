#pragma once

#include <string>
#include <string_view>

#include "protocol/address_text.h"
#include "protocol/search_packet.h"

namespace velmora {

// Shown for a camera without a usable address, and the group preset while
// "Change MAC address group" is checked.
inline constexpr std::string_view kDefaultMacText = "A4:6C:13:DF:FF:FF";
// The group preset while the box is unchecked.
inline constexpr std::string_view kOtherGroupMacText = "3C:E9:07:28:2F:FF";

// Reads the field's text: split at ':' (empty groups skipped), the first six
// groups give the six bytes. A group's value comes from its first two
// characters, either case. The field only ever shows six full pairs; for any
// other shape a missing group, a missing character or one that is not a
// hexadecimal digit counts as 0, and characters past the second are ignored.
MacAddress ParseMacText(std::string_view text);

// What the field starts with: the camera's own address, unless it is all
// zeros or all ones, which no camera should keep.
std::string InitialMacText(const MacAddress& cameraMac);

// The text the group check box puts into the field for its new state.
std::string_view GroupPresetText(bool checked);

}  // namespace velmora
