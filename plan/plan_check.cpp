#include "plan/plan_check.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "cameras/camera_columns.h"
#include "protocol/address_text.h"
#include "protocol/camera_address.h"

namespace velmora {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

constexpr std::string_view kStaticWithDhcpOn = "static settings given together with dhcp on";

// Keeps the first kMaxPlanIssues issues by line (in the order they came within
// a line) and counts the rest, whatever order the checks find them in.
class FirstIssues final {
  public:
    void Add(PlanIssue issue) {
        Entry entry{std::move(issue), m_next++};
        if (m_heap.size() < kMaxPlanIssues) {
            m_heap.push_back(std::move(entry));
            std::push_heap(m_heap.begin(), m_heap.end(), Before);
            return;
        }
        ++m_more;
        if (Before(entry, m_heap.front())) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Before);
            m_heap.back() = std::move(entry);
            std::push_heap(m_heap.begin(), m_heap.end(), Before);
        }
    }

    std::size_t more() const { return m_more; }

    std::vector<PlanIssue> Take() {
        std::sort_heap(m_heap.begin(), m_heap.end(), Before);
        std::vector<PlanIssue> issues;
        issues.reserve(m_heap.size());
        for (Entry& entry : m_heap) {
            issues.push_back(std::move(entry.issue));
        }
        m_heap.clear();
        return issues;
    }

  private:
    struct Entry {
        PlanIssue issue;
        std::size_t order = 0;
    };
    static bool Before(const Entry& a, const Entry& b) {
        return a.issue.line != b.issue.line ? a.issue.line < b.issue.line : a.order < b.order;
    }

    std::vector<Entry> m_heap;  // a max-heap: the last kept issue on top
    std::size_t m_next = 0;
    std::size_t m_more = 0;
};

// The fields of a row that are in error; no other check may stand on them.
struct FieldErrors {
    std::array<bool, kPlanFieldCount> bad{};

    bool operator[](PlanField field) const { return bad[static_cast<std::size_t>(field)]; }
    void Mark(PlanField field) { bad[static_cast<std::size_t>(field)] = true; }
};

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

// Reads the texts of a row into a target; each unreadable text is an error
// and marks its field.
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
    FirstIssues errors;
    FirstIssues warnings;
    for (const PlanIssue& issue : plan.unknownColumns) {
        errors.Add(issue);
    }
    for (const PlanIssue& issue : plan.warnings) {
        warnings.Add(issue);
    }
    if (plan.rows.empty()) {
        // Almost always the wrong file, not a site with nothing to do.
        errors.Add({0, "the plan names no camera"});
    }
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

    std::unordered_map<std::uint64_t, std::size_t> lineByMac;  // planned MAC -> its line
    lineByMac.reserve(plan.rows.size());
    check.cameras.reserve(plan.rows.size());
    std::vector<FieldErrors> fieldErrors;  // of each planned camera
    fieldErrors.reserve(plan.rows.size());
    for (const PlanRow& row : plan.rows) {
        const std::string_view macText = row.field(PlanField::kMac);
        const std::optional<MacAddress> mac = ParseStrictMac(macText);
        if (!mac) {
            errors.Add({row.line, macText.empty()
                                      ? std::string("no MAC address")
                                      : "MAC " + Quoted(macText) + " is not a MAC address"});
            FieldErrors unused;
            ReadTarget(row, errors, unused);
            continue;
        }
        const auto [first, inserted] = lineByMac.emplace(MacKey(*mac), row.line);
        if (!inserted) {
            errors.Add({row.line, "MAC " + FormatMacColumn(*mac) + " appears twice (also on line " +
                                      std::to_string(first->second) + ")"});
            continue;
        }
        PlannedCamera& camera = check.cameras.emplace_back();
        FieldErrors& bad = fieldErrors.emplace_back();
        camera.line = row.line;
        camera.mac = *mac;
        camera.label = row.field(PlanField::kLabel);
        camera.target = ReadTarget(row, errors, bad);
        if (const auto found = listedByMac.find(MacKey(*mac)); found != listedByMac.end()) {
            camera.now = listed[found->second];
        }
        // Left empty, dhcp keeps what the camera has: DHCP on would take any
        // static address back at its next lease.
        if (!camera.target.dhcp && !bad[PlanField::kDhcp] && camera.now &&
            camera.now->hasModeFlag(MODE_DHCP) && camera.target.hasStaticField()) {
            errors.Add({row.line, std::string(kStaticWithDhcpOn) +
                                      " (the camera has it on and the plan leaves dhcp empty)"});
        }
        if (camera.target.ip) {
            const std::optional<Ipv4Address> current =
                camera.now ? std::optional(camera.now->ipAddress()) : std::nullopt;
            // The subnet it will be on: the planned mask, or the one it keeps.
            const std::optional<Ipv4Address> mask = camera.target.netMask ? camera.target.netMask
                                                    : camera.now
                                                        ? std::optional(camera.now->netMask())
                                                        : std::nullopt;
            if (auto refusal = CameraAddressRefusal(*camera.target.ip, current, thisPc, mask)) {
                errors.Add({row.line, std::move(*refusal)});
                bad.Mark(PlanField::kIp);
            }
        }
    }

    // Addresses of listed cameras the plan leaves alone.
    std::unordered_map<std::uint32_t, std::size_t> unplannedByAddress;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        if (!lineByMac.contains(MacKey(listed[k].macAddress()))) {
            unplannedByAddress.emplace(AddressValue(listed[k].ipAddress()), k);
            warnings.Add({0, "camera " + FormatMacColumn(listed[k].macAddress()) + " (" +
                                 FormatDottedAddress(listed[k].ipAddress()) +
                                 ") is found but not in the plan"});
        }
    }

    std::unordered_map<std::uint32_t, const PlannedCamera*> plannedByAddress;
    plannedByAddress.reserve(check.cameras.size());
    for (std::size_t i = 0; i < check.cameras.size(); ++i) {
        PlannedCamera& camera = check.cameras[i];
        const FieldErrors& bad = fieldErrors[i];
        CheckAddressing(camera, bad, localSubnets, errors, warnings);
        if (const std::optional<Ipv4Address> address = EffectiveAddress(camera, bad)) {
            const std::uint32_t value = AddressValue(*address);
            const auto [other, inserted] = plannedByAddress.emplace(value, &camera);
            if (!inserted) {
                errors.Add({camera.line, FormatDottedAddress(*address) + " is planned for both " +
                                             FormatMacColumn(other->second->mac) + " (line " +
                                             std::to_string(other->second->line) + ") and " +
                                             FormatMacColumn(camera.mac)});
            }
            if (camera.target.ip) {
                if (const auto user = unplannedByAddress.find(value);
                    user != unplannedByAddress.end()) {
                    errors.Add(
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
    check.moreErrors = errors.more();
    check.errors = errors.Take();
    check.moreWarnings = warnings.more();
    check.warnings = warnings.Take();
    return check;
}

}  // namespace velmora
