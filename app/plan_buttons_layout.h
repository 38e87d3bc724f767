#pragma once

#include <array>

#include "app/main_window_layout.h"

namespace velmora {

// EXPORT and PLAN sit in the free space right of the firmware path, in the
// columns of the first two command buttons and as tall as every button.
inline constexpr std::array<ControlPlacement, 2> kPlanButtonsLayout = {{
    {IDC_EXPORT,
     ControlKind::kPushButton,
     "EXPORT",
     {CommandButtonLeft(IDC_IP_CHANGE), 40, 66, 25}},
    {IDC_PLAN, ControlKind::kPushButton, "PLAN", {CommandButtonLeft(IDC_UPDATE), 40, 66, 25}},
}};

inline constexpr std::string_view kExportButtonName = "exportButton";
inline constexpr std::string_view kPlanButtonName = "planButton";

}  // namespace velmora
