#include "plan/plan_verify.h"

#include <unordered_map>

#include "protocol/address_text.h"

namespace velmora {
std::string_view VerifyStatusText(VerifyStatus status) {
    switch (status) {
        case VerifyStatus::kVerified:
            return "verified";
        case VerifyStatus::kNotVerified:
            return "not verified";
        case VerifyStatus::kMissing:
            return "missing";
    }
    return "";
}

PlanVerdict JudgePlannedCamera(const PlannedCamera& camera, const SearchPacket* seen) {
    PlanVerdict verdict;
    verdict.line = camera.line;
    verdict.mac = camera.mac;
    verdict.label = camera.label;
    if (seen == nullptr) {
        verdict.status = VerifyStatus::kMissing;
        verdict.detail = "no answer from this MAC";
        return verdict;
    }
    verdict.seen = *seen;
    const PlanTarget& t = camera.target;
    std::string detail;
    const auto compare = [&](PlanField field, bool planned, const std::string& plannedText) {
        if (!planned) {
            return;
        }
        const std::string now = FieldTextOf(*seen, field);
        if (now != plannedText) {
            if (!detail.empty()) {
                detail += "; ";
            }
            detail +=
                std::string(PlanFieldName(field)) + " " + now + " (planned " + plannedText + ")";
        }
    };
    const auto address = [](const std::optional<Ipv4Address>& a) {
        return a ? FormatDottedAddress(*a) : std::string();
    };
    const auto mode = [](const std::optional<bool>& on) {
        return on ? std::string(*on ? "ON" : "OFF") : std::string();
    };
    compare(PlanField::kIp, t.ip.has_value(), address(t.ip));
    compare(PlanField::kNetMask, t.netMask.has_value(), address(t.netMask));
    compare(PlanField::kGateway, t.gateway.has_value(), address(t.gateway));
    compare(PlanField::kDns1, t.dns1.has_value(), address(t.dns1));
    compare(PlanField::kDns2, t.dns2.has_value(), address(t.dns2));
    compare(PlanField::kDhcp, t.dhcp.has_value(), mode(t.dhcp));
    compare(PlanField::kAutoIp, t.autoIp.has_value(), mode(t.autoIp));
    verdict.status = detail.empty() ? VerifyStatus::kVerified : VerifyStatus::kNotVerified;
    verdict.detail = std::move(detail);
    return verdict;
}

std::vector<PlanVerdict> VerifyPlan(std::span<const PlannedCamera> cameras,
                                    std::span<const SearchPacket> found) {
    std::unordered_map<std::uint64_t, const SearchPacket*> byMac;
    byMac.reserve(found.size());
    for (const SearchPacket& record : found) {
        byMac.emplace(MacKey(record.macAddress()), &record);
    }
    std::vector<PlanVerdict> verdicts;
    verdicts.reserve(cameras.size());
    for (const PlannedCamera& camera : cameras) {
        const auto seen = byMac.find(MacKey(camera.mac));
        verdicts.push_back(
            JudgePlannedCamera(camera, seen == byMac.end() ? nullptr : seen->second));
    }
    return verdicts;
}

}  // namespace velmora
