#include "plan/plan_check.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "browser/camera_columns.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

Ipv4Field AddressFieldOf(PlanField field) {
    switch (field) {
        case PlanField::kNetMask:
            return Ipv4Field::kNetMask;
        case PlanField::kGateway:
            return Ipv4Field::kGateway;
        case PlanField::kDns1:
            return Ipv4Field::kDns1;
        case PlanField::kDns2:
            return Ipv4Field::kDns2;
        default:
            return Ipv4Field::kIpAddress;
    }
}

std::optional<Ipv4Address>& AddressTargetOf(PlanTarget& target, PlanField field) {
    switch (field) {
        case PlanField::kNetMask:
            return target.netMask;
        case PlanField::kGateway:
            return target.gateway;
        case PlanField::kDns1:
            return target.dns1;
        case PlanField::kDns2:
            return target.dns2;
        default:
            return target.ip;
    }
}

constexpr std::array<PlanField, 5> kAddressFields = {
    PlanField::kIp, PlanField::kNetMask, PlanField::kGateway, PlanField::kDns1, PlanField::kDns2};

// Reads the texts of a row into a target; each unreadable text is an error.
PlanTarget ReadTarget(const PlanRow& row, std::vector<PlanIssue>& errors) {
    PlanTarget target;
    for (const PlanField field : kAddressFields) {
        const std::string_view text = row.field(field);
        if (text.empty()) {
            continue;
        }
        const std::optional<Ipv4Address> address = ParseStrictAddress(text);
        if (!address) {
            errors.push_back({row.line, std::string(PlanFieldName(field)) + " " + Quoted(text) +
                                            " is not a dotted IPv4 address"});
            continue;
        }
        AddressTargetOf(target, field) = *address;
    }
    if (target.netMask && !MaskPrefix(*target.netMask)) {
        errors.push_back(
            {row.line, "net mask " + FormatDottedAddress(*target.netMask) + " is not contiguous"});
        target.netMask.reset();
    }
    for (const PlanField field : {PlanField::kDhcp, PlanField::kAutoIp}) {
        const std::string_view text = row.field(field);
        if (text.empty()) {
            continue;
        }
        std::optional<bool>& choice = field == PlanField::kDhcp ? target.dhcp : target.autoIp;
        if (text == "on" || text == "ON" || text == "On") {
            choice = true;
        } else if (text == "off" || text == "OFF" || text == "Off") {
            choice = false;
        } else {
            errors.push_back({row.line, std::string(PlanFieldName(field)) + " " + Quoted(text) +
                                            " is neither on nor off"});
        }
    }
    if (target.dhcp == true && target.hasStaticField()) {
        errors.push_back({row.line, "static settings given together with dhcp on"});
    }
    return target;
}

std::string PlannedText(const PlanTarget& target, PlanField field) {
    switch (field) {
        case PlanField::kIp:
            return FormatDottedAddress(*target.ip);
        case PlanField::kNetMask:
            return FormatDottedAddress(*target.netMask);
        case PlanField::kGateway:
            return FormatDottedAddress(*target.gateway);
        case PlanField::kDns1:
            return FormatDottedAddress(*target.dns1);
        case PlanField::kDns2:
            return FormatDottedAddress(*target.dns2);
        case PlanField::kDhcp:
            return *target.dhcp ? "ON" : "OFF";
        case PlanField::kAutoIp:
            return *target.autoIp ? "ON" : "OFF";
        default:
            return "";
    }
}

bool IsPlanned(const PlanTarget& target, PlanField field) {
    switch (field) {
        case PlanField::kIp:
            return target.ip.has_value();
        case PlanField::kNetMask:
            return target.netMask.has_value();
        case PlanField::kGateway:
            return target.gateway.has_value();
        case PlanField::kDns1:
            return target.dns1.has_value();
        case PlanField::kDns2:
            return target.dns2.has_value();
        case PlanField::kDhcp:
            return target.dhcp.has_value();
        case PlanField::kAutoIp:
            return target.autoIp.has_value();
        default:
            return false;
    }
}

// The camera's subnet once the plan is applied, when both halves are known.
std::optional<Ipv4Subnet> PlannedSubnet(const PlannedCamera& camera) {
    const PlanTarget& t = camera.target;
    const std::optional<Ipv4Address> ip = t.ip         ? t.ip
                                          : camera.now ? std::optional(camera.now->ipAddress())
                                                       : std::nullopt;
    const std::optional<Ipv4Address> mask = t.netMask    ? t.netMask
                                            : camera.now ? std::optional(camera.now->netMask())
                                                         : std::nullopt;
    if (!ip || !mask || !MaskPrefix(*mask)) {
        return std::nullopt;
    }
    return Ipv4Subnet{*ip, *mask};
}

void CheckAddressing(const PlannedCamera& camera, std::span<const Ipv4Subnet> localSubnets,
                     PlanCheck& check) {
    const PlanTarget& t = camera.target;
    if (t.dhcp == true || !(t.ip || t.netMask || t.gateway)) {
        return;
    }
    const std::optional<Ipv4Subnet> subnet = PlannedSubnet(camera);
    if (!subnet) {
        return;
    }
    const int prefix = *MaskPrefix(subnet->netMask);
    if (prefix <= 30 && (t.ip || t.netMask)) {
        if (subnet->address == subnet->network()) {
            check.errors.push_back({camera.line, FormatDottedAddress(subnet->address) +
                                                     " is the network address of " +
                                                     subnet->text()});
        } else if (subnet->address == subnet->broadcast()) {
            check.errors.push_back({camera.line, FormatDottedAddress(subnet->address) +
                                                     " is the broadcast address of " +
                                                     subnet->text()});
        }
    }
    const std::optional<Ipv4Address> gateway = t.gateway    ? t.gateway
                                               : camera.now ? std::optional(camera.now->gateway())
                                                            : std::nullopt;
    if (gateway && *gateway != Ipv4Address{} && !subnet->Contains(*gateway)) {
        check.errors.push_back({camera.line, "gateway " + FormatDottedAddress(*gateway) +
                                                 " is outside the camera's planned subnet " +
                                                 subnet->text()});
    }
    if (!localSubnets.empty() && (t.ip || t.netMask)) {
        bool reached = false;
        for (const Ipv4Subnet& local : localSubnets) {
            if (local.Contains(subnet->address) || subnet->Contains(local.address)) {
                reached = true;
                break;
            }
        }
        if (!reached) {
            check.warnings.push_back({camera.line, "planned subnet " + subnet->text() +
                                                       " reaches no local interface of this PC"});
        }
    }
}

// The address the camera will answer from, unless DHCP gives it one.
std::optional<Ipv4Address> EffectiveAddress(const PlannedCamera& camera) {
    const PlanTarget& t = camera.target;
    if (t.dhcp == true) {
        return std::nullopt;
    }
    if (t.ip) {
        return t.ip;
    }
    if (camera.now && !(camera.now->hasModeFlag(MODE_DHCP) && t.dhcp != false)) {
        return camera.now->ipAddress();
    }
    return std::nullopt;
}

}  // namespace

std::string_view PlanStatusText(PlanStatus status) {
    switch (status) {
        case PlanStatus::kChange:
            return "change";
        case PlanStatus::kSame:
            return "same";
        case PlanStatus::kMissing:
            return "missing";
    }
    return "";
}

std::string FieldTextOf(const SearchPacket& record, PlanField field) {
    switch (field) {
        case PlanField::kMac:
            return FormatMacColumn(record.macAddress());
        case PlanField::kLabel:
            return "";
        case PlanField::kDhcp:
            return std::string(FormatModeFlag(record, MODE_DHCP));
        case PlanField::kAutoIp:
            return std::string(FormatModeFlag(record, MODE_AUTO_IP));
        default:
            return FormatDottedAddress(record.address(AddressFieldOf(field)));
    }
}

PlanCheck CheckPlan(const PlanFile& plan, std::span<const SearchPacket> listed,
                    std::span<const Ipv4Subnet> localSubnets) {
    PlanCheck check;
    check.errors = plan.unknownColumns;

    std::unordered_map<std::uint64_t, std::size_t> listedByMac;
    listedByMac.reserve(listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        listedByMac.emplace(MacKey(listed[k].macAddress()), k);
    }

    std::unordered_map<std::uint64_t, std::size_t> lineByMac;  // planned MAC -> its line
    lineByMac.reserve(plan.rows.size());
    check.cameras.reserve(plan.rows.size());
    for (const PlanRow& row : plan.rows) {
        const std::string_view macText = row.field(PlanField::kMac);
        const std::optional<MacAddress> mac = ParseStrictMac(macText);
        if (!mac) {
            check.errors.push_back(
                {row.line, macText.empty() ? std::string("no MAC address")
                                           : "MAC " + Quoted(macText) + " is not a MAC address"});
            ReadTarget(row, check.errors);
            continue;
        }
        const auto [first, inserted] = lineByMac.emplace(MacKey(*mac), row.line);
        if (!inserted) {
            check.errors.push_back({row.line, "MAC " + FormatMacColumn(*mac) +
                                                  " appears twice (also on line " +
                                                  std::to_string(first->second) + ")"});
            continue;
        }
        PlannedCamera& camera = check.cameras.emplace_back();
        camera.line = row.line;
        camera.mac = *mac;
        camera.label = row.field(PlanField::kLabel);
        camera.target = ReadTarget(row, check.errors);
        if (const auto found = listedByMac.find(MacKey(*mac)); found != listedByMac.end()) {
            camera.now = listed[found->second];
        }
    }

    // Addresses of listed cameras the plan leaves alone.
    std::unordered_map<std::uint32_t, std::size_t> unplannedByAddress;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        if (!lineByMac.contains(MacKey(listed[k].macAddress()))) {
            unplannedByAddress.emplace(AddressValue(listed[k].ipAddress()), k);
            check.warnings.push_back({0, "camera " + FormatMacColumn(listed[k].macAddress()) +
                                             " (" + FormatDottedAddress(listed[k].ipAddress()) +
                                             ") is found but not in the plan"});
        }
    }

    std::unordered_map<std::uint32_t, const PlannedCamera*> plannedByAddress;
    plannedByAddress.reserve(check.cameras.size());
    for (PlannedCamera& camera : check.cameras) {
        CheckAddressing(camera, localSubnets, check);
        if (const std::optional<Ipv4Address> address = EffectiveAddress(camera)) {
            const std::uint32_t value = AddressValue(*address);
            const auto [other, inserted] = plannedByAddress.emplace(value, &camera);
            if (!inserted) {
                check.errors.push_back(
                    {camera.line, FormatDottedAddress(*address) + " is planned for both " +
                                      FormatMacColumn(other->second->mac) + " (line " +
                                      std::to_string(other->second->line) + ") and " +
                                      FormatMacColumn(camera.mac)});
            }
            if (camera.target.ip) {
                if (const auto user = unplannedByAddress.find(value);
                    user != unplannedByAddress.end()) {
                    check.errors.push_back(
                        {camera.line, FormatDottedAddress(*address) + " is already used by " +
                                          FormatMacColumn(listed[user->second].macAddress()) +
                                          ", which is not in the plan"});
                }
            }
        }
        if (!camera.now) {
            camera.status = PlanStatus::kMissing;
            continue;
        }
        for (const PlanField field : kPlanFields) {
            if (!IsPlanned(camera.target, field)) {
                continue;
            }
            std::string now = FieldTextOf(*camera.now, field);
            std::string planned = PlannedText(camera.target, field);
            if (now != planned) {
                camera.changes.push_back({field, std::move(now), std::move(planned)});
            }
        }
        camera.status = camera.changes.empty() ? PlanStatus::kSame : PlanStatus::kChange;
    }
    const auto byLine = [](const PlanIssue& a, const PlanIssue& b) { return a.line < b.line; };
    std::stable_sort(check.errors.begin(), check.errors.end(), byLine);
    std::stable_sort(check.warnings.begin(), check.warnings.end(), byLine);
    return check;
}

}  // namespace velmora
