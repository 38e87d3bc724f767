#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cameras/camera_list.h"
#include "operations/operation_orders.h"

namespace velmora {

// True when any of the rows has the DHCP bit set in its stored record.
bool AnyInDhcpMode(const CameraList& cameras, const std::vector<std::size_t>& rows);

// True when two rows of the whole table, selected or not, show the same
// "IP Address" text or the same "MAC Address" text (exact, case-sensitive).
bool HasRepeatedAddressTexts(const CameraList& cameras);

// UPDATE's checks before anything is sent, in their order: the message that
// refuses it, or nothing when it may go on. The window and the command line
// both ask this.
// `anySameMac`: two devices answer as one listed MAC.
std::optional<std::string_view> UpdateRefusal(bool pathGiven, const CameraList& cameras,
                                              bool anySameMac = false);

// An IP change that would give a camera an address no camera may have
// (protocol/camera_address): the first such camera in the order and why, as
// "AA:BB:CC:00:00:01: 239.255.255.250 is a multicast address"; nothing when
// every address may be given. `thisPc` holds this PC's own addresses.
std::optional<std::string> IpChangeRefusal(const OperationOrder& order,
                                           std::span<const Ipv4Address> thisPc);
// The IP change dialog's share of it: an address of this PC, or the network or
// broadcast address of the camera's subnet, which would take this PC or the
// whole subnet off the air. Any other address the dialog still sends as given.
std::optional<std::string> IpChangeDialogRefusal(const OperationOrder& order,
                                                 std::span<const Ipv4Address> thisPc);

}  // namespace velmora
