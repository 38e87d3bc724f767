#pragma once

#include <array>
#include <string_view>

namespace velmora {

// The controls of the MAC change dialog (205) by number, and the object name
// each widget carries. "Apply" and "Cancel" carry the names every dialog uses.
enum MacDialogControlId : int {
    IDC_MAC_SELECT_LABEL = 1046,
    IDC_MAC_SELECTED_COUNT = 1048,
    IDC_MAC_ADDRESS_EDIT = 1049,
    IDC_MAC_EXT_CHECK = 1050,
    IDC_MAC_GROUP_CHECK = 1051,
};

struct MacDialogControlName {
    MacDialogControlId id;
    std::string_view objectName;
};

inline constexpr std::array<MacDialogControlName, 5> kMacDialogControlNames = {{
    {IDC_MAC_SELECT_LABEL, "selectCamerasLabel"},
    {IDC_MAC_SELECTED_COUNT, "selectedCountEdit"},
    {IDC_MAC_ADDRESS_EDIT, "macAddressEdit"},
    {IDC_MAC_EXT_CHECK, "extMacCheck"},
    {IDC_MAC_GROUP_CHECK, "macGroupCheck"},
}};

constexpr std::string_view MacDialogControlObjectName(MacDialogControlId id) {
    for (const MacDialogControlName& entry : kMacDialogControlNames) {
        if (entry.id == id) {
            return entry.objectName;
        }
    }
    return {};
}

}  // namespace velmora
