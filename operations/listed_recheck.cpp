#include "operations/listed_recheck.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {

namespace {

// Cameras the same command gave this address ("all the same address"): the
// operator asked them to share it.
bool AskedTheSame(const OperationOrder& order, const MacAddress& mac, const Ipv4Address& address) {
    for (const CameraOrder& camera : order.cameras) {
        if (camera.before.macAddress() == mac) {
            return camera.asked.ip == address;
        }
    }
    return false;
}

}  // namespace

void RecheckListedAddresses(std::vector<CameraOutcome>& outcomes, const OperationOrder& order,
                            const CameraDirectory& cameras) {
    for (std::size_t i = 0; i < order.cameras.size() && i < outcomes.size(); ++i) {
        const CameraOrder& camera = order.cameras[i];
        if (!outcomes[i].outcome.verified() || !camera.asked.ip ||
            *camera.asked.ip == camera.before.ipAddress()) {
            continue;
        }
        std::vector<MacAddress> others =
            cameras.MacsAt(*camera.asked.ip, camera.before.macAddress());
        std::erase_if(others, [&](const MacAddress& other) {
            return AskedTheSame(order, other, *camera.asked.ip);
        });
        if (!others.empty()) {
            outcomes[i].outcome = {OutcomeStatus::kNotVerified,
                                   "the address answers from another listed camera " +
                                       FormatMacColumn(others.front())};
        }
    }
}

}  // namespace velmora
