#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/search_packet.h"

namespace velmora {

// What the IP change dialog is about to ask, as the operator left its fields.
struct IpChangeInput {
    int count = 0;  // the selected cameras
    bool continuous = false;
    std::string_view address;  // the address field: the first camera's new address
    std::string_view gateway;  // the gateway field
    // The first camera as listed: its address now and its net mask, to judge
    // the new addresses by (the others' are alike on one subnet).
    Ipv4Address current{};
    Ipv4Address netMask{};
};

// Two lines before "Apply": which addresses the cameras get, in list order,
// and what they all share.
struct IpChangePreview {
    std::string addresses;  // "8 cameras: 10.0.0.5 to 10.0.0.12"
    std::string shared;     // "All 8 get the gateway 10.0.0.1; ..."
};

// Nothing while the address field holds no complete address. A run that goes
// past .255, or reaches an address no camera may have, is named as such
// instead of shown as a range.
std::optional<IpChangePreview> PreviewIpChange(const IpChangeInput& input);

}  // namespace velmora
