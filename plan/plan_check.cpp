#include "plan/plan_check.h"

#include <algorithm>
#include <unordered_map>

#include "cameras/camera_columns.h"
#include "plan/first_issues.h"
#include "plan/plan_addressing.h"
#include "plan/plan_target_reading.h"
#include "protocol/address_text.h"
#include "protocol/camera_address.h"

namespace velmora {
namespace {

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

// What the checks of one plan share as they go.
struct CheckRun {
    FirstIssues errors;
    FirstIssues warnings;
    std::unordered_map<std::uint64_t, std::size_t> lineByMac;  // planned MAC -> its line
    std::vector<FieldErrors> fieldErrors;                      // of each planned camera
};

void AddFileIssues(const PlanFile& plan, CheckRun& run) {
    for (const PlanIssue& issue : plan.unknownColumns) {
        run.errors.Add(issue);
    }
    for (const PlanIssue& issue : plan.warnings) {
        run.warnings.Add(issue);
    }
    if (plan.rows.empty()) {
        // Almost always the wrong file, not a site with nothing to do.
        run.errors.Add({0, "the plan names no camera"});
    }
}

// A planned address the camera must not take is an error of the ip field.
void RefuseAddress(const PlannedCamera& camera, std::span<const Ipv4Address> thisPc,
                   FieldErrors& bad, FirstIssues& errors) {
    const std::optional<Ipv4Address> current =
        camera.now ? std::optional(camera.now->ipAddress()) : std::nullopt;
    // The subnet it will be on: the planned mask, or the one it keeps.
    const std::optional<Ipv4Address> mask = camera.target.netMask ? camera.target.netMask
                                            : camera.now ? std::optional(camera.now->netMask())
                                                         : std::nullopt;
    if (auto refusal = CameraAddressRefusal(*camera.target.ip, current, thisPc, mask)) {
        errors.Add({camera.line, std::move(*refusal)});
        bad.Mark(PlanField::kIp);
    }
}

// The planned camera of a row whose MAC reads and is not planned before.
void ReadPlannedCamera(const PlanRow& row, const MacAddress& mac, const SearchPacket* listed,
                       std::span<const Ipv4Address> thisPc, PlanCheck& check, CheckRun& run) {
    PlannedCamera& camera = check.cameras.emplace_back();
    FieldErrors& bad = run.fieldErrors.emplace_back();
    camera.line = row.line;
    camera.mac = mac;
    camera.label = row.field(PlanField::kLabel);
    camera.target = ReadTarget(row, run.errors, bad);
    if (listed != nullptr) {
        camera.now = *listed;
    }
    // Left empty, dhcp keeps what the camera has: DHCP on would take any
    // static address back at its next lease.
    if (!camera.target.dhcp && !bad[PlanField::kDhcp] && camera.now &&
        camera.now->hasModeFlag(MODE_DHCP) && camera.target.hasStaticField()) {
        run.errors.Add({row.line, std::string(kStaticWithDhcpOn) +
                                      " (the camera has it on and the plan leaves dhcp empty)"});
    }
    if (camera.target.ip) {
        RefuseAddress(camera, thisPc, bad, run.errors);
    }
}

void ReadPlannedCameras(const PlanFile& plan, std::span<const SearchPacket> listed,
                        std::span<const Ipv4Subnet> localSubnets, PlanCheck& check, CheckRun& run) {
    std::vector<Ipv4Address> thisPc;
    thisPc.reserve(localSubnets.size());
    for (const Ipv4Subnet& local : localSubnets) {
        thisPc.push_back(local.address);
    }

    std::unordered_map<std::uint64_t, std::size_t> listedByMac;
    listedByMac.reserve(listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        listedByMac.emplace(MacKey(listed[k].macAddress()), k);
    }

    run.lineByMac.reserve(plan.rows.size());
    check.cameras.reserve(plan.rows.size());
    run.fieldErrors.reserve(plan.rows.size());
    for (const PlanRow& row : plan.rows) {
        const std::string_view macText = row.field(PlanField::kMac);
        const std::optional<MacAddress> mac = ParseStrictMac(macText);
        if (!mac) {
            run.errors.Add({row.line, macText.empty()
                                          ? std::string("no MAC address")
                                          : "MAC " + Quoted(macText) + " is not a MAC address"});
            FieldErrors unused;
            ReadTarget(row, run.errors, unused);
            continue;
        }
        const auto [first, inserted] = run.lineByMac.emplace(MacKey(*mac), row.line);
        if (!inserted) {
            run.errors.Add({row.line, "MAC " + FormatMacColumn(*mac) +
                                          " appears twice (also on line " +
                                          std::to_string(first->second) + ")"});
            continue;
        }
        const auto found = listedByMac.find(MacKey(*mac));
        ReadPlannedCamera(row, *mac, found != listedByMac.end() ? &listed[found->second] : nullptr,
                          thisPc, check, run);
    }
}

// Warns of each listed camera the plan leaves alone; returns their addresses.
std::unordered_map<std::uint32_t, std::size_t> WarnUnplanned(std::span<const SearchPacket> listed,
                                                             CheckRun& run) {
    std::unordered_map<std::uint32_t, std::size_t> unplannedByAddress;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        if (!run.lineByMac.contains(MacKey(listed[k].macAddress()))) {
            unplannedByAddress.emplace(AddressValue(listed[k].ipAddress()), k);
            run.warnings.Add({0, "camera " + FormatMacColumn(listed[k].macAddress()) + " (" +
                                     FormatDottedAddress(listed[k].ipAddress()) +
                                     ") is found but not in the plan"});
        }
    }
    return unplannedByAddress;
}

// The address a camera will answer from may be neither another planned
// camera's nor, when the plan sets it, an unplanned camera's.
void CheckAddressTaken(const PlannedCamera& camera, const Ipv4Address& address,
                       std::span<const SearchPacket> listed,
                       const std::unordered_map<std::uint32_t, std::size_t>& unplannedByAddress,
                       std::unordered_map<std::uint32_t, const PlannedCamera*>& plannedByAddress,
                       FirstIssues& errors) {
    const std::uint32_t value = AddressValue(address);
    const auto [other, inserted] = plannedByAddress.emplace(value, &camera);
    if (!inserted) {
        errors.Add({camera.line, FormatDottedAddress(address) + " is planned for both " +
                                     FormatMacColumn(other->second->mac) + " (line " +
                                     std::to_string(other->second->line) + ") and " +
                                     FormatMacColumn(camera.mac)});
    }
    if (camera.target.ip) {
        if (const auto user = unplannedByAddress.find(value); user != unplannedByAddress.end()) {
            errors.Add({camera.line, FormatDottedAddress(address) + " is already used by " +
                                         FormatMacColumn(listed[user->second].macAddress()) +
                                         ", which is not in the plan"});
        }
    }
}

// Missing, same or change, with each field the plan changes.
void CompareWithCamera(PlannedCamera& camera) {
    if (!camera.now) {
        camera.status = PlanStatus::kMissing;
        return;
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

bool PlanCheck::changesNothing() const {
    return !hasErrors() && !cameras.empty() &&
           std::all_of(cameras.begin(), cameras.end(), [](const PlannedCamera& camera) {
               return camera.status == PlanStatus::kSame;
           });
}

std::string MoreIssuesText(std::size_t more) {
    return "and " + std::to_string(more) + " more";
}

PlanCheck CheckPlan(const PlanFile& plan, std::span<const SearchPacket> listed,
                    std::span<const Ipv4Subnet> localSubnets) {
    PlanCheck check;
    CheckRun run;
    AddFileIssues(plan, run);
    ReadPlannedCameras(plan, listed, localSubnets, check, run);
    const std::unordered_map<std::uint32_t, std::size_t> unplannedByAddress =
        WarnUnplanned(listed, run);
    std::unordered_map<std::uint32_t, const PlannedCamera*> plannedByAddress;
    plannedByAddress.reserve(check.cameras.size());
    for (std::size_t i = 0; i < check.cameras.size(); ++i) {
        PlannedCamera& camera = check.cameras[i];
        const FieldErrors& bad = run.fieldErrors[i];
        CheckAddressing(camera, bad, localSubnets, run.errors, run.warnings);
        if (const std::optional<Ipv4Address> address = EffectiveAddress(camera, bad)) {
            CheckAddressTaken(camera, *address, listed, unplannedByAddress, plannedByAddress,
                              run.errors);
        }
        CompareWithCamera(camera);
    }
    check.moreErrors = run.errors.more();
    check.errors = run.errors.Take();
    check.moreWarnings = run.warnings.more();
    check.warnings = run.warnings.Take();
    return check;
}

}  // namespace velmora
