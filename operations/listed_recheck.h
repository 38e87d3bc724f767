#pragma once

#include <vector>

#include "cameras/camera_directory.h"
#include "operations/camera_outcome.h"
#include "operations/operation_orders.h"

namespace velmora {

// After an IP change, judged by the search that proved it: a camera that
// answers at its new address while another listed camera answers from the
// same address is not verified, "the address answers from another listed
// camera M" (two devices on one address; ARP cannot tell on loopback or a
// subnet this PC is not on). Cameras the same command asked for that very
// address (several cameras, all the same address) do not count.
void RecheckListedAddresses(std::vector<CameraOutcome>& outcomes, const OperationOrder& order,
                            const CameraDirectory& cameras);

}  // namespace velmora
