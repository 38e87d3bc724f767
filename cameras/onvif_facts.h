#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// How far a device let us in.
enum class OnvifAccess : std::uint8_t {
    kOpen,              // answered the described calls without a login
    kSigned,            // answered them with the credentials we hold
    kNeedsCredentials,  // asked for a login and we hold none for it
    kNotAuthorized,     // refused the credentials we tried (once)
    kUnreachable,       // no usable XAddrs, or it timed out before describing itself
};

// What one ONVIF device said of itself: its WS-Discovery match and what the
// device service answered. Every field is as the device sent it; nothing is
// guessed, and an empty optional is a question not answered.
struct OnvifFacts {
    // WS-Discovery
    std::string endpoint;             // wsa:EndpointReference/wsa:Address
    std::vector<std::string> xaddrs;  // as announced
    std::string scopeName;            // onvif://www.onvif.org/name/...
    std::string scopeHardware;        // onvif://www.onvif.org/hardware/...
    std::string scopeLocation;        // onvif://www.onvif.org/location/...
    std::uint32_t metadataVersion = 0;
    // The XAddr that was used (its host is the reply's source address), or
    // empty when none was: then staleXaddr says whether others were offered.
    std::string deviceService;
    bool staleXaddr = false;
    std::uint16_t httpPort = 0;  // of the XAddr used

    // The device service
    OnvifAccess access = OnvifAccess::kUnreachable;
    std::optional<std::int64_t> clockOffsetS;  // the device's clock minus ours
    std::string hostname;
    std::string maker, model, firmware, serial, hardwareId;
    std::optional<MacAddress> mac;  // GetNetworkInterfaces, or the neighbour table on-link
    bool macFromNeighbours = false;
    std::optional<Ipv4Address> address;  // the interface's IPv4 (manual or from DHCP)
    std::optional<std::uint8_t> prefixLength;
    std::optional<bool> dhcp;
    std::optional<Ipv4Address> gateway;
    std::optional<Ipv4Address> dns1, dns2;
    std::vector<std::string> ntp;
    std::string problem;  // why describing stopped short, for the details and the tooltip
};

// One described device as a search hands it to the directory: what it said,
// the address its discovery reply came from and the card it came on.
struct OnvifSighting {
    OnvifFacts facts;
    Ipv4Address source{};
    CardIndex card = 0;
    std::chrono::milliseconds at{0};
    std::uint64_t round = 0;
};

}  // namespace velmora
