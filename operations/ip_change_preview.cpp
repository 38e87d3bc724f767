#include "operations/ip_change_preview.h"

#include "operations/ip_assignment.h"
#include "protocol/address_text.h"
#include "protocol/camera_address.h"

namespace velmora {
namespace {

std::string Cameras(int count) {
    return std::to_string(count) + (count == 1 ? " camera" : " cameras");
}

// The first camera in the run whose address no camera may have, and why.
std::optional<std::string> Refused(const IpChangeInput& input, const Ipv4Address& first,
                                   int positions) {
    for (int k = 0; k < positions; ++k) {
        const Ipv4Address address = AssignedAddress(first, static_cast<std::size_t>(k), true);
        // This PC's own addresses are checked after "Apply", with the cards.
        const AddressUse use = CameraAddressUse(address, input.current, {}, input.netMask);
        if (use != AddressUse::kUsable) {
            const std::string why = AddressUseText(address, use, input.netMask);
            return positions == 1 ? why : why + " (camera " + std::to_string(k + 1) + ")";
        }
    }
    return std::nullopt;
}

std::string AddressLine(const IpChangeInput& input, const Ipv4Address& first) {
    const std::string from = FormatDottedAddress(first);
    if (input.count < 2 || !input.continuous) {
        const std::string gets =
            input.count < 2 ? Cameras(1) + ": " : Cameras(input.count) + ": all get ";
        if (const auto refused = Refused(input, first, 1)) {
            return Cameras(input.count) + " would get an address no camera may have: " + *refused;
        }
        return gets + from;
    }
    // Only the last octet counts on; no carry into the third.
    const int room = 256 - first[3];
    if (const auto refused = Refused(input, first, std::min(input.count, room))) {
        return Cameras(input.count) + " from " + from +
               " reach an address no camera may have: " + *refused;
    }
    if (input.count > room) {
        Ipv4Address top = first;
        top[3] = 255;
        return Cameras(input.count) + " from " + from + " run past " + FormatDottedAddress(top) +
               ": camera " + std::to_string(room + 1) + " would wrap round to " +
               FormatDottedAddress(AssignedAddress(first, static_cast<std::size_t>(room), true));
    }
    return Cameras(input.count) + ": " + from + " to " +
           FormatDottedAddress(
               AssignedAddress(first, static_cast<std::size_t>(input.count - 1), true));
}

std::string SharedLine(const IpChangeInput& input) {
    if (input.count < 2) {
        return "It gets the gateway, net mask and DNS shown.";
    }
    const std::optional<Ipv4Address> gateway = ParseStrictAddress(input.gateway);
    const std::string which =
        gateway ? "the gateway " + FormatDottedAddress(*gateway) : std::string("the same gateway");
    return "All " + std::to_string(input.count) + " get " + which +
           "; each keeps its own net mask and DNS.";
}

}  // namespace

std::optional<IpChangePreview> PreviewIpChange(const IpChangeInput& input) {
    const std::optional<Ipv4Address> first = ParseStrictAddress(input.address);
    if (!first || input.count < 1) {
        return std::nullopt;
    }
    return IpChangePreview{AddressLine(input, *first), SharedLine(input)};
}

}  // namespace velmora
