#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/address_probe.h"
#include "operations/camera_outcome.h"
#include "operations/operation_orders.h"
#include "protocol/address_check.h"

namespace velmora {

struct AddressGuardResult {
    // By camera (MacKey): why it may not take its new address, "10.0.2.15 is
    // in use by 02:11:22:33:44:55, not a listed camera".
    std::unordered_map<std::uint64_t, std::string> refusals;
    // What the probe could not decide, "10.0.9.5: cannot tell from this PC
    // (...)": warnings, never refusals.
    std::vector<std::string> warnings;
};

// Before cameras take new addresses: every new address is probed on this PC's
// network at once (protocol/address_probe, within 1.5 s) and judged
// (FindConflicts), for the IP change dialog, set-ip and plans alike. `listed`
// holds the MAC of every listed camera.
AddressGuardResult GuardNewAddresses(std::span<const AddressMove> moves,
                                     std::span<const MacAddress> listed,
                                     const ProbeOptions& options = {});
// After a change: each camera verified with a new address on a card that
// resolves addresses is asked for by ARP from this PC; when another link-layer
// address answers for it, the camera is not verified, "the address answers
// from another device".
void RecheckNewAddresses(std::vector<CameraOutcome>& outcomes, const OperationOrder& order);

// The moves of an IP change order.
std::vector<AddressMove> MovesOf(const OperationOrder& order);

}  // namespace velmora
