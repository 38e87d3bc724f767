#pragma once

#include <string_view>

namespace velmora {

// The operator's messages of the firmware update, letter for letter.
inline constexpr std::string_view kUpdateSocketCreateFailed = "Update Socket Create Failed!";
inline constexpr std::string_view kUpdateSocketBindFailed = "Update Socket Binding Failed!";
inline constexpr std::string_view kUpdateAlreadyRunning =
    "An update is already running. Wait until every camera shows Finish or Fail.";
inline constexpr std::string_view kUpdateQuestion = "Do you want run update?";
inline constexpr std::string_view kCancelUpdateQuestion =
    "An update is running. Closing now cancels it on every camera. Close anyway?";

}  // namespace velmora
