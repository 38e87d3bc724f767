#include "operations/rollout_status.h"

namespace velmora {

std::optional<std::string> RolloutStatusText(const RolloutStatus& status) {
    if (status.waiting) {
        return std::string(kRolloutWaitText);
    }
    return UpdateColumnText(status.report.state, status.report.value);
}

}  // namespace velmora
