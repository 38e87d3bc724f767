#pragma once

#include <string_view>

namespace velmora {

// The operator's messages of the command buttons, letter for letter.
inline constexpr std::string_view kDhcpModeOnMessage = "Please Change DHCP Mode OFF";
inline constexpr std::string_view kNoUpdatePathMessage = " Not Found Update File Path ";
inline constexpr std::string_view kRepeatedAddressMessage = "Please Check Same IP or MAC";
inline constexpr std::string_view kMacOneSelectedMessage =
    "MAC Change is possible just One Selected.";
// While an IP change's new addresses are probed, before anything is sent.
inline constexpr std::string_view kCheckingAddressesMessage =
    "Checking that no other device answers for the new addresses...";

}  // namespace velmora
