#include "plan/plan_target_reading.h"

#include <optional>

#include "protocol/address_text.h"
#include "protocol/ipv4_subnet.h"

namespace velmora {
namespace {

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

}  // namespace

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

PlanTarget ReadTarget(const PlanRow& row, FirstIssues& errors, FieldErrors& bad) {
    PlanTarget target;
    for (const PlanField field : kAddressFields) {
        const std::string_view text = row.field(field);
        if (text.empty()) {
            continue;
        }
        const std::optional<Ipv4Address> address = ParseStrictAddress(text);
        if (!address) {
            errors.Add({row.line, std::string(PlanFieldName(field)) + " " + Quoted(text) +
                                      " is not a dotted IPv4 address"});
            bad.Mark(field);
            continue;
        }
        AddressTargetOf(target, field) = *address;
    }
    if (target.netMask && !MaskPrefix(*target.netMask)) {
        errors.Add(
            {row.line, "net mask " + FormatDottedAddress(*target.netMask) + " is not contiguous"});
        target.netMask.reset();
        bad.Mark(PlanField::kNetMask);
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
            errors.Add({row.line, std::string(PlanFieldName(field)) + " " + Quoted(text) +
                                      " is neither on nor off"});
            bad.Mark(field);
        }
    }
    if (target.dhcp == true && target.hasStaticField()) {
        errors.Add({row.line, std::string(kStaticWithDhcpOn)});
    }
    return target;
}

}  // namespace velmora
