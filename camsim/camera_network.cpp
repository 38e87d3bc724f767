#include "camsim/camera_network.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

bool IsVirtual(const NetworkLink& link) {
    return link.loopback || std::find(std::begin(kVirtualKinds), std::end(kVirtualKinds),
                                      link.kind) != std::end(kVirtualKinds);
}

const NetworkLink* FindLink(std::span<const NetworkLink> links, const std::string& name) {
    const auto found = std::find_if(links.begin(), links.end(),
                                    [&name](const NetworkLink& link) { return link.name == name; });
    return found == links.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> CheckVirtualLinks(std::span<const NetworkLink> links,
                                             std::string_view reason) {
    if (links.empty()) {
        return "this network namespace lists no links: " + std::string(reason);
    }
    for (const NetworkLink& link : links) {
        if (!IsVirtual(link)) {
            const std::string kind = link.kind.empty() ? "no kind" : "kind " + link.kind;
            return "link '" + link.name + "' is not virtual (" + kind + "): " + std::string(reason);
        }
    }
    return std::nullopt;
}

CameraNetwork JudgeCameraNetwork(std::span<const NetworkLink> links,
                                 std::span<const std::string> interfaces,
                                 const Ipv4Address& firstIp) {
    CameraNetwork network;
    std::string reason;
    for (const std::string& name : interfaces) {
        const NetworkLink* link = FindLink(links, name);
        if (link == nullptr) {
            network.refusal = "no interface named '" + name + "'";
            return network;
        }
        if (!link->loopback && reason.empty()) {
            reason = "simulated cameras join an interface other than loopback ('" + name +
                     "') only in a network of virtual links";
        }
    }
    const auto block = BlockOf(firstIp);
    if (!block) {
        network.refusal = "--first-ip " + FormatDottedAddress(firstIp) +
                          " lies in none of 127.0.0.0/8, 198.18.0.0/15 and 169.254.0.0/16";
        return network;
    }
    if (!block->loopback) {
        reason =
            "simulated cameras take addresses beyond loopback only in a network of virtual "
            "links";
    }
    if (reason.empty()) {
        return network;  // loopback alone: nothing can leave this machine
    }
    if (auto refusal = CheckVirtualLinks(links, reason)) {
        network.refusal = std::move(*refusal);
        return network;
    }
    network.scope.testNetwork = true;
    return network;
}

}  // namespace velmora::camsim
