#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/search_packet.h"

namespace velmora {

// Whether an address may be given to a camera. Only a unicast address the
// camera can answer from, and that no one else already answers from, is.
enum class AddressUse : std::uint8_t {
    kUsable,
    kThisNetwork,       // 0.0.0.0/8: "this network", no host's address
    kLoopback,          // 127.0.0.0/8 for a camera not on loopback: it would be lost
    kMulticast,         // 224.0.0.0/4
    kReserved,          // 240.0.0.0/4 but the limited broadcast
    kLimitedBroadcast,  // 255.255.255.255
    kThisPc,            // an address of one of this PC's interfaces
    kSubnetNetwork,     // the network address of the camera's own subnet
    kSubnetBroadcast,   // the broadcast address of the camera's own subnet
};

// Judges `address` for a camera that now has `current` (nothing when it is
// not known, so not on loopback either), on a PC with these addresses of its
// own. A camera's own current address is never refused: keeping it asks
// nothing new. Simulated cameras live on loopback, so a camera already there
// may move within it.
// With the camera's net mask, when it is known, the network and broadcast
// addresses of its subnet are refused too: no host answers at either (a /31
// or /32 has neither).
AddressUse CameraAddressUse(const Ipv4Address& address, const std::optional<Ipv4Address>& current,
                            std::span<const Ipv4Address> thisPc,
                            const std::optional<Ipv4Address>& netMask = std::nullopt);

// Why the address is refused, "239.255.255.250 is a multicast address";
// empty for a usable one. The net mask names the subnet of the last two uses.
std::string AddressUseText(const Ipv4Address& address, AddressUse use,
                           const std::optional<Ipv4Address>& netMask = std::nullopt);

// Both at once: the refusal, or nothing when the address may be given.
std::optional<std::string> CameraAddressRefusal(
    const Ipv4Address& address, const std::optional<Ipv4Address>& current,
    std::span<const Ipv4Address> thisPc, const std::optional<Ipv4Address>& netMask = std::nullopt);

}  // namespace velmora
