#include "commands/dialog_names.h"

#include <array>

#include "ui/accessible_names.h"

namespace velmora {
namespace {

constexpr std::array<AccessibleText, 7> kIpChangeTexts = {{
    {"selectedCountEdit", "Selected cameras", {}, "selectCamerasLabel"},
    {"modeCombo", "Address mode",
     "Continuous: consecutive addresses from the first; Static: the same address for all"},
    {"ipAddressEdit", "IP address", "The camera's address, or the first of several"},
    {"gatewayEdit", "Gateway", {}, "gatewayLabel"},
    {"netMaskEdit", "Netmask", {}, "netMaskLabel"},
    {"dns1Edit", "DNS server 1", {}, "dns1Label"},
    {"dns2Edit", "DNS server 2", {}, "dns2Label"},
}};

}  // namespace

void NameIpChangeControls(QDialog& dialog) {
    dialog.setAccessibleName(QStringLiteral("IP change"));
    NameControls(dialog, kIpChangeTexts);
}

void NameSelectControls(QDialog& dialog, SelectMode mode) {
    const bool dhcp = mode == SelectMode::kDhcp;
    dialog.setAccessibleName(dhcp ? QStringLiteral("DHCP") : QStringLiteral("Auto IP"));
    const std::array<AccessibleText, 3> texts = {{
        {"selectedCountEdit", "Selected cameras", {}, "selectedCamerasLabel"},
        {"onRadio", {}, dhcp ? "DHCP client on" : "Automatic address on", "modeLabel"},
        {"offRadio", {}, dhcp ? "DHCP client off" : "Automatic address off"},
    }};
    NameControls(dialog, texts);
}

}  // namespace velmora
