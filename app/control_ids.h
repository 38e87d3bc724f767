#pragma once

#include <array>
#include <string_view>

namespace velmora {

// The main window's controls by number, and the object name each widget carries.
enum ControlId : int {
    IDC_CAMERA_TABLE = 1000,
    IDC_FIRMWARE_PATH = 1001,
    IDC_SEARCH_PROGRESS = 1002,
    IDC_VERSION_LABEL = 1003,
    IDC_MODE_LABEL = 1004,
    IDC_START = 1005,
    IDC_IP_CHANGE = 1006,
    IDC_UPDATE = 1007,
    IDC_ALL_CLEAR = 1008,
    IDC_DELETE = 1009,
    IDC_WEB = 1010,
    IDC_DHCP = 1011,
    IDC_REBOOT = 1012,
    IDC_AUTO_IP = 1013,
    IDC_MAC = 1014,
    IDC_BROWSE = 1015,
    IDC_NTSC_PAL = 1016,
    IDC_FACTORY = 1017,
    // The site plan buttons, beside the firmware path.
    IDC_EXPORT = 1018,
    IDC_PLAN = 1019,
    // The handover report, beside them.
    IDC_REPORT = 1020,
    // The drop-down of the window's further functions, beside REPORT.
    IDC_MORE = 1021,
};

struct ControlName {
    ControlId id;
    std::string_view objectName;
};

inline constexpr std::array<ControlName, 18> kControlNames = {{
    {IDC_CAMERA_TABLE, "cameraTable"},
    {IDC_FIRMWARE_PATH, "firmwarePathEdit"},
    {IDC_SEARCH_PROGRESS, "searchProgress"},
    {IDC_VERSION_LABEL, "versionLabel"},
    {IDC_MODE_LABEL, "modeLabel"},
    {IDC_START, "startButton"},
    {IDC_IP_CHANGE, "ipChangeButton"},
    {IDC_UPDATE, "updateButton"},
    {IDC_ALL_CLEAR, "allClearButton"},
    {IDC_DELETE, "deleteButton"},
    {IDC_WEB, "webButton"},
    {IDC_DHCP, "dhcpButton"},
    {IDC_REBOOT, "rebootButton"},
    {IDC_AUTO_IP, "autoIpButton"},
    {IDC_MAC, "macButton"},
    {IDC_BROWSE, "browseButton"},
    {IDC_NTSC_PAL, "ntscPalButton"},
    {IDC_FACTORY, "factoryButton"},
}};

// A linear search, usable at compile time. A number without an entry, such as IDC_EXPORT, gives an
// empty view; the export and plan buttons get their names in plan_actions.cpp.
constexpr std::string_view ControlObjectName(ControlId id) {
    for (const ControlName& entry : kControlNames) {
        if (entry.id == id) {
            return entry.objectName;
        }
    }
    return {};
}

// The ten buttons that EnableCommandButtons switches together.
inline constexpr std::array<ControlId, 10> kCommandButtons = {
    IDC_IP_CHANGE, IDC_UPDATE, IDC_ALL_CLEAR, IDC_DELETE, IDC_WEB,
    IDC_DHCP,      IDC_REBOOT, IDC_AUTO_IP,   IDC_MAC,    IDC_FACTORY,
};

}  // namespace velmora
