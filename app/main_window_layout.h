/*
 * Holds the main window's geometry as compile-time data, which MainWindowControls walks to create
 * the widgets. Changing a rectangle or text here changes the window without touching the code that
 * builds it.
 */
#pragma once

#include <array>
#include <string_view>

#include "app/control_ids.h"

namespace velmora {

// Selects both the widget class and the member that keeps the pointer. The placement's text is
// used for buttons, line edits and labels and ignored for the progress bar and the table.
enum class ControlKind { kPushButton, kProgressBar, kLineEdit, kTable, kLabel };

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

struct ControlPlacement {
    ControlId id;
    ControlKind kind;
    std::string_view text;  // as the window is built; labels get their own texts later
    PixelRect rect;         // client coordinates
};

inline constexpr std::string_view kMainWindowTitle = "Velmora";
// Outer size, frame included.
inline constexpr int kMainWindowWidth = 975;
inline constexpr int kMainWindowHeight = 600;
inline constexpr int kProgressRange = 50;

// Columns are 67 pixels apart for buttons 66 wide, which leaves a gap of one pixel. IDC_UPDATE
// lands at 285 + 67 = 352 and IDC_AUTO_IP at 285 + 67 * 7 = 754, ending just before IDC_MAC at
// 821. IDC_MAC is narrower, so it and IDC_FACTORY have fixed positions.
constexpr int CommandButtonLeft(ControlId id) {
    return 285 + 67 * (id - IDC_IP_CHANGE);
}

// Widgets are created in this order, which is also Qt's default tab order, so moving an entry can
// change how Tab walks through the window.
inline constexpr std::array<ControlPlacement, 18> kMainWindowLayout = {{
    {IDC_START, ControlKind::kPushButton, "START", {10, 10, 50, 25}},
    {IDC_SEARCH_PROGRESS, ControlKind::kProgressBar, "", {63, 10, 217, 25}},
    {IDC_IP_CHANGE,
     ControlKind::kPushButton,
     "IP-CHANGE",
     {CommandButtonLeft(IDC_IP_CHANGE), 10, 66, 25}},
    {IDC_UPDATE, ControlKind::kPushButton, "UPDATE", {CommandButtonLeft(IDC_UPDATE), 10, 66, 25}},
    {IDC_ALL_CLEAR,
     ControlKind::kPushButton,
     "ALL CLEAR",
     {CommandButtonLeft(IDC_ALL_CLEAR), 10, 66, 25}},
    {IDC_DELETE, ControlKind::kPushButton, "DELETE", {CommandButtonLeft(IDC_DELETE), 10, 66, 25}},
    {IDC_WEB, ControlKind::kPushButton, "WEB", {CommandButtonLeft(IDC_WEB), 10, 66, 25}},
    {IDC_DHCP, ControlKind::kPushButton, "DHCP", {CommandButtonLeft(IDC_DHCP), 10, 66, 25}},
    {IDC_REBOOT, ControlKind::kPushButton, "REBOOT", {CommandButtonLeft(IDC_REBOOT), 10, 66, 25}},
    {IDC_AUTO_IP,
     ControlKind::kPushButton,
     "AUTO-IP",
     {CommandButtonLeft(IDC_AUTO_IP), 10, 66, 25}},
    {IDC_MAC, ControlKind::kPushButton, "MAC", {821, 10, 35, 25}},
    {IDC_FACTORY, ControlKind::kPushButton, "FACTORY", {857, 10, 66, 25}},
    // Never shown and without an action; kept so that every number has its widget.
    {IDC_NTSC_PAL, ControlKind::kPushButton, "NTSC/PAL", {924, 40, 26, 25}},
    {IDC_BROWSE, ControlKind::kPushButton, "...", {10, 40, 30, 25}},
    {IDC_FIRMWARE_PATH, ControlKind::kLineEdit, "", {41, 40, 228, 25}},
    {IDC_CAMERA_TABLE, ControlKind::kTable, "", {10, 70, 940, 460}},
    {IDC_MODE_LABEL, ControlKind::kLabel, "Run Type Mode", {20, 535, 80, 20}},
    {IDC_VERSION_LABEL, ControlKind::kLabel, "VERSION", {850, 535, 300, 20}},
}};

}  // namespace velmora
