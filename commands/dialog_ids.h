#pragma once

#include <array>
#include <string_view>

#include "ui/dialog_button_names.h"

namespace velmora {

// The controls of dialogs 202 (IP change) and 204 (DHCP / Auto IP) by number,
// and the object name each widget carries.
enum DialogControlId : int {
    IDC_IP_ADDRESS = 1025,
    IDC_IP_SELECTED_COUNT = 1026,
    IDC_IP_SELECT_LABEL = 1027,
    IDC_IP_MODE_COMBO = 1028,
    IDC_IP_SETUP_GROUP = 1029,
    IDC_IP_GATEWAY = 1030,
    IDC_IP_DNS1 = 1031,
    IDC_IP_NET_MASK = 1032,
    IDC_IP_DNS2 = 1033,
    IDC_IP_GATEWAY_LABEL = 1034,
    IDC_IP_NET_MASK_LABEL = 1035,
    IDC_IP_DNS1_LABEL = 1036,
    IDC_IP_DNS2_LABEL = 1037,
    IDC_SELECT_LABEL = 1041,
    IDC_SELECT_MODE_LABEL = 1042,
    IDC_SELECT_COUNT = 1043,
    IDC_SELECT_ON = 1044,
    IDC_SELECT_OFF = 1045,
};

struct DialogControlName {
    DialogControlId id;
    std::string_view objectName;
};

inline constexpr std::array<DialogControlName, 18> kDialogControlNames = {{
    {IDC_IP_ADDRESS, "ipAddressEdit"},
    {IDC_IP_SELECTED_COUNT, "selectedCountEdit"},
    {IDC_IP_SELECT_LABEL, "selectCamerasLabel"},
    {IDC_IP_MODE_COMBO, "modeCombo"},
    {IDC_IP_SETUP_GROUP, "ipSetupGroup"},
    {IDC_IP_GATEWAY, "gatewayEdit"},
    {IDC_IP_DNS1, "dns1Edit"},
    {IDC_IP_NET_MASK, "netMaskEdit"},
    {IDC_IP_DNS2, "dns2Edit"},
    {IDC_IP_GATEWAY_LABEL, "gatewayLabel"},
    {IDC_IP_NET_MASK_LABEL, "netMaskLabel"},
    {IDC_IP_DNS1_LABEL, "dns1Label"},
    {IDC_IP_DNS2_LABEL, "dns2Label"},
    {IDC_SELECT_LABEL, "selectedCamerasLabel"},
    {IDC_SELECT_MODE_LABEL, "modeLabel"},
    {IDC_SELECT_COUNT, "selectedCountEdit"},
    {IDC_SELECT_ON, "onRadio"},
    {IDC_SELECT_OFF, "offRadio"},
}};

constexpr std::string_view DialogControlObjectName(DialogControlId id) {
    for (const DialogControlName& entry : kDialogControlNames) {
        if (entry.id == id) {
            return entry.objectName;
        }
    }
    return {};
}

}  // namespace velmora
