#include "plan/plan_mac_check.h"

#include <algorithm>

namespace velmora {

void CheckPlannedMacs(PlanCheck& check, const CameraDirectory& cameras) {
    for (const PlannedCamera& camera : check.cameras) {
        std::string text = cameras.RefusalText(cameras.Find(camera.mac));
        if (text.empty()) {
            continue;
        }
        // Kept in line order, as the check lists its findings.
        const auto at = std::upper_bound(
            check.errors.begin(), check.errors.end(), camera.line,
            [](std::size_t line, const PlanIssue& issue) { return line < issue.line; });
        check.errors.insert(at, PlanIssue{camera.line, std::move(text)});
    }
}

}  // namespace velmora
