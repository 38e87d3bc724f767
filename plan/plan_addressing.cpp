#include "plan/plan_addressing.h"

#include "protocol/address_text.h"

namespace velmora {
namespace {

// DHCP keeps the camera after the plan: asked on, or left empty while the
// camera has it on. Nothing when that cannot be told (the dhcp text is in
// error, or the camera is not listed and the plan leaves dhcp empty).
std::optional<bool> DhcpStaysOn(const PlannedCamera& camera, const FieldErrors& bad) {
    if (bad[PlanField::kDhcp]) {
        return std::nullopt;
    }
    if (camera.target.dhcp) {
        return *camera.target.dhcp;
    }
    if (camera.now) {
        return camera.now->hasModeFlag(MODE_DHCP);
    }
    return std::nullopt;
}

// The camera's subnet once the plan is applied, when both halves are known
// and neither is in error.
std::optional<Ipv4Subnet> PlannedSubnet(const PlannedCamera& camera, const FieldErrors& bad) {
    if (bad[PlanField::kIp] || bad[PlanField::kNetMask]) {
        return std::nullopt;
    }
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

}  // namespace

void CheckAddressing(const PlannedCamera& camera, const FieldErrors& bad,
                     std::span<const Ipv4Subnet> localSubnets, FirstIssues& errors,
                     FirstIssues& warnings) {
    const PlanTarget& t = camera.target;
    // Under DHCP the static fields are in error already, or not planned.
    if (DhcpStaysOn(camera, bad) == true || !(t.ip || t.netMask || t.gateway)) {
        return;
    }
    const std::optional<Ipv4Subnet> subnet = PlannedSubnet(camera, bad);
    if (!subnet) {
        return;
    }
    const int prefix = *MaskPrefix(subnet->netMask);
    if (prefix <= 30 && (t.ip || t.netMask)) {
        if (subnet->address == subnet->network()) {
            errors.Add({camera.line, FormatDottedAddress(subnet->address) +
                                         " is the network address of " + subnet->text()});
        } else if (subnet->address == subnet->broadcast()) {
            errors.Add({camera.line, FormatDottedAddress(subnet->address) +
                                         " is the broadcast address of " + subnet->text()});
        }
    }
    const std::optional<Ipv4Address> gateway = t.gateway    ? t.gateway
                                               : camera.now ? std::optional(camera.now->gateway())
                                                            : std::nullopt;
    if (!bad[PlanField::kGateway] && gateway && *gateway != Ipv4Address{} &&
        !subnet->Contains(*gateway)) {
        errors.Add({camera.line, "gateway " + FormatDottedAddress(*gateway) +
                                     " is outside the camera's planned subnet " + subnet->text()});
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
            warnings.Add({camera.line, "planned subnet " + subnet->text() +
                                           " reaches no local interface of this PC"});
        }
    }
}

// The address the camera will answer from, unless DHCP gives it one or the
// planned address is in error.
std::optional<Ipv4Address> EffectiveAddress(const PlannedCamera& camera, const FieldErrors& bad) {
    const PlanTarget& t = camera.target;
    if (bad[PlanField::kIp]) {
        return std::nullopt;
    }
    const std::optional<bool> dhcp = DhcpStaysOn(camera, bad);
    if (dhcp == true || (!dhcp && camera.now)) {
        return std::nullopt;
    }
    if (t.ip) {
        return t.ip;
    }
    return camera.now ? std::optional(camera.now->ipAddress()) : std::nullopt;
}

}  // namespace velmora
