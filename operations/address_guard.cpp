#include "operations/address_guard.h"

#include <algorithm>

namespace velmora {

AddressGuardResult GuardNewAddresses(std::span<const AddressMove> moves,
                                     std::span<const MacAddress> listed,
                                     const ProbeOptions& options) {
    std::vector<Ipv4Address> probed;
    for (const AddressMove& move : moves) {
        if (move.to != move.from &&
            std::find(probed.begin(), probed.end(), move.to) == probed.end()) {
            probed.push_back(move.to);
        }
    }
    AddressGuardResult result;
    if (probed.empty()) {
        return result;
    }
    const std::vector<AddressFinding> findings =
        ProbeAddresses(probed, ProbeKind::kDuplicate, options);
    for (const AddressFinding& finding : findings) {
        if (finding.state == AddressState::kCannotTell) {
            result.warnings.push_back(CannotTellText(finding));
        }
    }
    for (const AddressConflict& conflict : FindConflicts(moves, findings, listed)) {
        result.refusals.emplace(MacKey(conflict.camera), conflict.text);
    }
    return result;
}

void RecheckNewAddresses(std::vector<CameraOutcome>& outcomes, const OperationOrder& order) {
    std::vector<std::size_t> asked;  // index into both
    std::vector<Ipv4Address> addresses;
    for (std::size_t i = 0; i < order.cameras.size() && i < outcomes.size(); ++i) {
        const CameraOrder& camera = order.cameras[i];
        if (outcomes[i].outcome.verified() && camera.asked.ip &&
            *camera.asked.ip != camera.before.ipAddress()) {
            asked.push_back(i);
            addresses.push_back(*camera.asked.ip);
        }
    }
    if (asked.empty()) {
        return;
    }
    const std::vector<AddressFinding> findings = ProbeAddresses(addresses, ProbeKind::kWhoHas);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const AddressFinding& finding = findings[k];
        CameraOutcome& outcome = outcomes[asked[k]];
        if (finding.state == AddressState::kInUse && finding.holder &&
            *finding.holder != order.cameras[asked[k]].before.macAddress()) {
            outcome.outcome = {OutcomeStatus::kNotVerified,
                               "the address answers from another device"};
        }
    }
}

std::vector<AddressMove> MovesOf(const OperationOrder& order) {
    std::vector<AddressMove> moves;
    for (const CameraOrder& camera : order.cameras) {
        if (camera.asked.ip) {
            moves.push_back(
                {camera.before.macAddress(), camera.before.ipAddress(), *camera.asked.ip});
        }
    }
    return moves;
}

}  // namespace velmora
