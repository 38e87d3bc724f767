#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "camsim/address_blocks.h"

namespace velmora::camsim {

// One link of this network namespace, as the kernel lists it.
struct NetworkLink {
    std::string name;
    std::string kind;  // "veth", "bridge", ...; empty for a physical card
    bool loopback = false;
};

// The kinds of link that reach no network outside this machine.
inline constexpr std::string_view kVirtualKinds[] = {"veth", "bridge", "tun", "dummy"};

// Why these links do not make a test network, naming the first that is
// neither loopback nor of a virtual kind; nothing when they do. `reason` ends
// the message: what the cameras would do that needs a test network.
std::optional<std::string> CheckVirtualLinks(std::span<const NetworkLink> links,
                                             std::string_view reason);

struct CameraNetwork {
    std::string refusal;  // why the cameras may not run here; empty when they may
    AddressScope scope;
};

// Whether the cameras may join the search group on these interfaces and take
// their addresses from firstIp on, given the links of their namespace: on
// loopback alone always; beyond it only where every link is virtual, because
// there a group joined or an answer sent cannot reach beyond this machine.
CameraNetwork JudgeCameraNetwork(std::span<const NetworkLink> links,
                                 std::span<const std::string> interfaces,
                                 const Ipv4Address& firstIp);

}  // namespace velmora::camsim
