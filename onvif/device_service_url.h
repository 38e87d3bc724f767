#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/search_packet.h"

namespace velmora::onvif {

// The device service a description may use: an http:// XAddr on the very
// address the discovery reply came from, so a login never goes to a host
// the device merely names.
struct DeviceServiceUrl {
    std::string url;   // as announced
    std::string host;  // dotted IPv4, the source address
    std::uint16_t port = 80;
    std::string target;  // the request target: path and query, "/" when none
};

struct DeviceServiceChoice {
    std::optional<DeviceServiceUrl> service;
    bool stale = false;   // XAddrs were offered, none on the source address
    std::string problem;  // why none is used
};

DeviceServiceChoice ChooseDeviceService(const std::vector<std::string>& xaddrs,
                                        const Ipv4Address& source);

}  // namespace velmora::onvif
