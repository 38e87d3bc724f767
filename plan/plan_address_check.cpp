#include "plan/plan_address_check.h"

#include <algorithm>
#include <unordered_set>

#include "operations/address_guard.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

void AddIssue(std::vector<PlanIssue>& kept, std::size_t& more, PlanIssue issue) {
    if (kept.size() < kMaxPlanIssues) {
        kept.push_back(std::move(issue));
    } else {
        ++more;
    }
}

void SortByLine(std::vector<PlanIssue>& issues) {
    std::stable_sort(issues.begin(), issues.end(),
                     [](const PlanIssue& a, const PlanIssue& b) { return a.line < b.line; });
}

}  // namespace

void CheckPlannedAddresses(PlanCheck& check, std::span<const SearchPacket> listed, int stopFd) {
    std::unordered_set<std::size_t> linesInError;
    for (const PlanIssue& error : check.errors) {
        linesInError.insert(error.line);
    }
    std::vector<AddressMove> moves;
    std::vector<const PlannedCamera*> moving;
    for (const PlannedCamera& camera : check.cameras) {
        if (!camera.target.ip || !camera.now || linesInError.contains(camera.line) ||
            *camera.target.ip == camera.now->ipAddress()) {
            continue;
        }
        moves.push_back({camera.mac, camera.now->ipAddress(), *camera.target.ip});
        moving.push_back(&camera);
    }
    if (moves.empty()) {
        return;
    }
    std::vector<MacAddress> macs;
    macs.reserve(listed.size());
    for (const SearchPacket& record : listed) {
        macs.push_back(record.macAddress());
    }
    ProbeOptions probe;
    probe.stopFd = stopFd;
    const AddressGuardResult guard = GuardNewAddresses(moves, macs, probe);
    for (const PlannedCamera* camera : moving) {
        if (const auto refused = guard.refusals.find(MacKey(camera->mac));
            refused != guard.refusals.end()) {
            AddIssue(check.errors, check.moreErrors, {camera->line, refused->second});
        }
        const std::string address = FormatDottedAddress(*camera->target.ip) + ":";
        for (const std::string& warning : guard.warnings) {
            if (warning.starts_with(address)) {
                AddIssue(check.warnings, check.moreWarnings, {camera->line, warning});
            }
        }
    }
    SortByLine(check.errors);
    SortByLine(check.warnings);
}

}  // namespace velmora
