#include "operations/listed_recheck.h"

#include "protocol/address_text.h"

namespace velmora {

void RecheckListedAddresses(std::vector<CameraOutcome>& outcomes, const OperationOrder& order,
                            const CameraDirectory& cameras) {
    for (std::size_t i = 0; i < order.cameras.size() && i < outcomes.size(); ++i) {
        const CameraOrder& camera = order.cameras[i];
        if (!outcomes[i].outcome.verified() || !camera.asked.ip ||
            *camera.asked.ip == camera.before.ipAddress()) {
            continue;
        }
        const std::vector<MacAddress> others =
            cameras.MacsAt(*camera.asked.ip, camera.before.macAddress());
        if (!others.empty()) {
            outcomes[i].outcome = {OutcomeStatus::kNotVerified,
                                   "the address answers from another listed camera " +
                                       FormatMacColumn(others.front())};
        }
    }
}

}  // namespace velmora
