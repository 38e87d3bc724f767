#include "operations/operation_orders.h"

#include "cameras/camera_columns.h"
#include "operations/ip_assignment.h"
#include "operations/operation_request.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

CameraOrder OrderFor(const SearchPacket& camera) {
    CameraOrder order;
    order.before = camera;
    return order;
}

}  // namespace

std::string_view JournalNameOf(OperationKind kind) {
    switch (kind) {
        case OperationKind::kIpChange:
            return "ip_change";
        case OperationKind::kDhcp:
            return "dhcp";
        case OperationKind::kAutoIp:
            return "auto_ip";
        case OperationKind::kMacChange:
            return "mac_change";
        case OperationKind::kReboot:
            return "reboot";
        case OperationKind::kFactoryReset:
            return "factory_set";
        case OperationKind::kPlan:
            return "plan_apply";
    }
    return "command";
}

std::string_view DisplayNameOf(OperationKind kind) {
    switch (kind) {
        case OperationKind::kIpChange:
            return "IP change";
        case OperationKind::kDhcp:
            return "DHCP";
        case OperationKind::kAutoIp:
            return "Auto-IP";
        case OperationKind::kMacChange:
            return "MAC change";
        case OperationKind::kReboot:
            return "Reboot";
        case OperationKind::kFactoryReset:
            return "Factory reset";
        case OperationKind::kPlan:
            return "Plan";
    }
    return "Command";
}

int RoundsOf(OperationKind kind) {
    return ProvenByRestart(kind) ? 1 : 5;
}

bool ProvenByRestart(OperationKind kind) {
    return kind == OperationKind::kReboot || kind == OperationKind::kFactoryReset;
}

JournalSettings JournalSettingsOf(const AskedSettings& asked) {
    JournalSettings settings;
    const auto address = [&](const char* name, const std::optional<Ipv4Address>& value) {
        if (value) {
            settings.emplace(name, FormatDottedAddress(*value));
        }
    };
    address("ip", asked.ip);
    address("netmask", asked.netMask);
    address("gateway", asked.gateway);
    address("dns1", asked.dns1);
    address("dns2", asked.dns2);
    if (asked.dhcp) {
        settings.emplace("dhcp", *asked.dhcp ? "on" : "off");
    }
    if (asked.autoIp) {
        settings.emplace("auto_ip", *asked.autoIp ? "on" : "off");
    }
    return settings;
}

OperationOrder IpChangeOrder(std::span<const SearchPacket> cameras, const SearchPacket& edited,
                             bool continuous) {
    OperationOrder order{OperationKind::kIpChange, {}};
    const bool several = cameras.size() >= 2;
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        CameraOrder camera = OrderFor(cameras[k]);
        if (!several) {
            camera.requests.push_back(MakeSingleIpChange(edited));
            camera.asked.ip = edited.newIpAddress();
            camera.asked.netMask = edited.netMask();
            camera.asked.gateway = edited.gateway();
            camera.asked.dns1 = edited.dns1();
            camera.asked.dns2 = edited.dns2();
        } else {
            // Several cameras keep their own net mask and DNS.
            const Ipv4Address address = AssignedAddress(edited.newIpAddress(), k, continuous);
            SearchPacket request = cameras[k];
            WriteIpChange(request, address, edited.gateway());
            camera.requests.push_back(request);
            camera.asked.ip = address;
            camera.asked.gateway = edited.gateway();
        }
        camera.journalAsked = JournalSettingsOf(camera.asked);
        order.cameras.push_back(std::move(camera));
    }
    return order;
}

OperationOrder ModeOrder(OperationKind kind, std::span<const SearchPacket> cameras, bool on) {
    OperationOrder order{kind, {}};
    const ListOperation operation = kind == OperationKind::kDhcp ? LST_OP_DHCP : LST_OP_AUTO_IP;
    for (const SearchPacket& record : cameras) {
        CameraOrder camera = OrderFor(record);
        SearchPacket request = record;
        WriteOperationRequest(operation, request, on);
        camera.requests.push_back(request);
        (kind == OperationKind::kDhcp ? camera.asked.dhcp : camera.asked.autoIp) = on;
        camera.journalAsked = JournalSettingsOf(camera.asked);
        order.cameras.push_back(std::move(camera));
    }
    return order;
}

OperationOrder MacChangeOrder(const SearchPacket& record, const SearchPacket& edited) {
    OperationOrder order{OperationKind::kMacChange, {}};
    CameraOrder camera = OrderFor(record);
    SearchPacket request = edited;
    WriteOperationRequest(LST_OP_MAC_CHANGE, request);
    camera.requests.push_back(request);
    camera.newMac = edited.newMacAddress();
    camera.journalAsked = {{"mac", FormatMacColumn(edited.newMacAddress())}};
    order.cameras.push_back(std::move(camera));
    return order;
}

OperationOrder RestartOrder(OperationKind kind, std::span<const SearchPacket> cameras) {
    OperationOrder order{kind, {}};
    const ListOperation operation =
        kind == OperationKind::kFactoryReset ? LST_OP_FACTORY_SET : LST_OP_REBOOT;
    for (const SearchPacket& record : cameras) {
        CameraOrder camera = OrderFor(record);
        SearchPacket request = record;
        WriteOperationRequest(operation, request);
        camera.requests.push_back(request);
        order.cameras.push_back(std::move(camera));
    }
    return order;
}

void SetCards(OperationOrder& order, const CardOfMac& cardOf) {
    for (CameraOrder& camera : order.cameras) {
        camera.card = cardOf ? cardOf(camera.before.macAddress()) : 0;
    }
}

}  // namespace velmora
