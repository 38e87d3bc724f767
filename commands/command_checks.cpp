#include "commands/command_checks.h"

#include <string_view>
#include <unordered_set>

#include "commands/command_messages.h"
#include "protocol/address_text.h"
#include "protocol/camera_address.h"

namespace velmora {

bool AnyInDhcpMode(const CameraList& cameras, const std::vector<std::size_t>& rows) {
    for (const std::size_t row : rows) {
        if (cameras.row(row).record.hasModeFlag(MODE_DHCP)) {
            return true;
        }
    }
    return false;
}

bool HasRepeatedAddressTexts(const CameraList& cameras) {
    // A set per column instead of comparing every pair: the same answer in
    // linear time.
    std::unordered_set<std::string_view> ips;
    std::unordered_set<std::string_view> macs;
    for (const CameraRow& row : cameras.rows()) {
        if (!ips.insert(row.text(CameraColumn::kIp)).second ||
            !macs.insert(row.text(CameraColumn::kMac)).second) {
            return true;
        }
    }
    return false;
}

std::optional<std::string_view> UpdateRefusal(bool pathGiven, const CameraList& cameras,
                                              bool anySameMac) {
    if (!pathGiven) {
        return kNoUpdatePathMessage;
    }
    // One row per MAC hides a cloned MAC from the texts; the directory sees it.
    if (anySameMac || HasRepeatedAddressTexts(cameras)) {
        return kRepeatedAddressMessage;
    }
    return std::nullopt;
}

std::optional<std::string> IpChangeDialogRefusal(const OperationOrder& order,
                                                 std::span<const Ipv4Address> thisPc) {
    for (const CameraOrder& camera : order.cameras) {
        if (!camera.asked.ip) {
            continue;
        }
        const Ipv4Address mask = camera.asked.netMask.value_or(camera.before.netMask());
        const AddressUse use =
            CameraAddressUse(*camera.asked.ip, camera.before.ipAddress(), thisPc, mask);
        if (use == AddressUse::kThisPc || use == AddressUse::kSubnetNetwork ||
            use == AddressUse::kSubnetBroadcast) {
            return FormatMacColumn(camera.before.macAddress()) + ": " +
                   AddressUseText(*camera.asked.ip, use, mask);
        }
    }
    return std::nullopt;
}

std::optional<std::string> IpChangeRefusal(const OperationOrder& order,
                                           std::span<const Ipv4Address> thisPc) {
    for (const CameraOrder& camera : order.cameras) {
        if (!camera.asked.ip) {
            continue;
        }
        const Ipv4Address mask = camera.asked.netMask.value_or(camera.before.netMask());
        if (auto refusal =
                CameraAddressRefusal(*camera.asked.ip, camera.before.ipAddress(), thisPc, mask)) {
            return FormatMacColumn(camera.before.macAddress()) + ": " + *refusal;
        }
    }
    return std::nullopt;
}

}  // namespace velmora
