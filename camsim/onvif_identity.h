#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "camsim/camera_set.h"

namespace velmora::camsim {

// What one camera says of itself over ONVIF, fixed at its start.
struct OnvifIdentity {
    Ipv4Address address{};    // where it listens and sends from
    Ipv4Address xaddrHost{};  // the host its XAddrs name: its own, or another
    std::uint16_t httpPort = 80;
    MacAddress mac{};
    std::string endpoint;  // urn:uuid:, from the MAC
    std::string name;
    std::string model;
    std::string location;
    std::string firmware;
    std::string serial;
    std::string hardwareId;
    std::string hostname;
    int prefixLength = 24;
    Ipv4Address gateway{};
    Ipv4Address dns1{};
    Ipv4Address dns2{};
    bool dhcp = false;
};

inline constexpr std::string_view kDevicePath = "/onvif/device_service";
inline constexpr std::string_view kMediaPath = "/onvif/media_service";
inline constexpr std::string_view kManufacturer = "Velmora Sim";
// Where a stale camera's XAddrs point: no camera of a run listens there.
inline constexpr Ipv4Address kStaleHost = {127, 0, 250, 1};

OnvifIdentity IdentityOf(const SimCamera& camera, std::size_t index, bool staleXaddr);
std::string XAddr(const OnvifIdentity& identity, std::string_view path = kDevicePath);

// Text for an XML element's content or attribute.
std::string XmlEscape(std::string_view text);

}  // namespace velmora::camsim
