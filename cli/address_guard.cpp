/*
 * Collects the moves an order asks for, probes their new addresses and turns the conflicts found
 * into refusals keyed by camera. A probe that cannot decide only prints a warning. With no new
 * address in the order, it returns an empty map without probing.
 */
#include "cli/address_guard.h"

#include <algorithm>
#include <vector>

#include "protocol/address_probe.h"

namespace velmora::cli {

std::unordered_map<std::uint64_t, std::string> AddressConflicts(const OperationOrder& order,
                                                                const CameraList& listed,
                                                                std::ostream& warnings) {
    std::vector<AddressMove> moves;
    std::vector<Ipv4Address> probed;
    for (const CameraOrder& camera : order.cameras) {
        if (!camera.asked.ip) {
            continue;
        }
        const AddressMove move{camera.before.macAddress(), camera.before.ipAddress(),
                               *camera.asked.ip};
        moves.push_back(move);
        // A camera that keeps its address would be found there itself, so that address is not
        // probed for it; its move still goes to FindConflicts. Two cameras sent to one address
        // cost a single probe.
        if (move.to != move.from &&
            std::find(probed.begin(), probed.end(), move.to) == probed.end()) {
            probed.push_back(move.to);
        }
    }
    std::unordered_map<std::uint64_t, std::string> refusals;
    if (probed.empty()) {
        return refusals;
    }
    const std::vector<AddressFinding> findings = ProbeAddresses(probed, ProbeKind::kDuplicate);
    for (const AddressFinding& finding : findings) {
        if (finding.state == AddressState::kCannotTell) {
            warnings << "velmora-cli: warning: " << CannotTellText(finding) << '\n';
        }
    }
    std::vector<MacAddress> macs;
    macs.reserve(listed.size());
    for (const CameraRow& row : listed.rows()) {
        macs.push_back(row.record.macAddress());
    }
    for (const AddressConflict& conflict : FindConflicts(moves, findings, macs)) {
        refusals.emplace(MacKey(conflict.camera), conflict.text);
    }
    return refusals;
}

}  // namespace velmora::cli
