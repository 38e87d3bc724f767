#pragma once

#include <string_view>

namespace velmora {

// The operator's messages of the firmware update, letter for letter.
inline constexpr std::string_view kUpdateSocketCreateFailed = "Update Socket Create Failed!";
inline constexpr std::string_view kUpdateSocketBindFailed = "Update Socket Binding Failed!";
inline constexpr std::string_view kUpdateAlreadyRunning =
    "An update is already running. Wait until every camera shows Finish or Fail.";
inline constexpr std::string_view kUpdateQuestion = "Do you want run update?";
// Says what closing does: the cut uploads are lost, and a camera that already
// has its whole file keeps it but is never told to reboot into it.
inline constexpr std::string_view kCancelUpdateQuestion =
    "An update is running. Closing now cuts the uploads still in flight. Cameras that "
    "already have the whole file keep it but get no reboot, so they may need a reboot by "
    "hand. Close anyway?";

}  // namespace velmora
