#pragma once

#include <string_view>

namespace velmora {

// "Apply" (1) and "Cancel" (2), or their "Yes" and "No", carry the same names in
// every dialog, so tests and pictures find them alike.
inline constexpr std::string_view kApplyButtonName = "applyButton";
inline constexpr std::string_view kCancelButtonName = "cancelButton";

}  // namespace velmora
