#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>

#include "browser/camera_list.h"
#include "operations/operation_orders.h"

namespace velmora::cli {

// Before an IP change goes out: every new address is probed on this PC's
// network (protocol/address_probe) and judged (FindConflicts). Returns, by
// camera (MacKey), why it is refused: "10.0.2.15 is in use by
// 02:11:22:33:44:55, not a listed camera". Each address the probe cannot
// decide is a warning on `warnings`, never a refusal.
std::unordered_map<std::uint64_t, std::string> AddressConflicts(const OperationOrder& order,
                                                                const CameraList& listed,
                                                                std::ostream& warnings);

}  // namespace velmora::cli
