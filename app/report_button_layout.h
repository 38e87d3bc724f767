#pragma once

#include "app/main_window_layout.h"

namespace velmora {

// REPORT sits right of EXPORT and PLAN, in the column of the third command
// button and as tall as every button.
inline constexpr ControlPlacement kReportButtonLayout = {
    IDC_REPORT, ControlKind::kPushButton, "REPORT", {CommandButtonLeft(IDC_ALL_CLEAR), 40, 66, 25}};

inline constexpr std::string_view kReportButtonName = "reportButton";

}  // namespace velmora
