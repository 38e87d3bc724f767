#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::camsim {

// Camera indices from 0, or every camera.
struct CameraPick {
    bool all = false;
    std::vector<std::size_t> indices;
    bool Has(std::size_t camera) const;
};

// The cameras' ONVIF face: WS-Discovery and the device service.
struct OnvifOptions {
    CameraPick onvif;                     // answer WS-Discovery and the device service
    std::vector<std::size_t> onvifOnly;   // and nothing of their own record
    std::optional<std::string> user;      // no login asked without one
    std::optional<std::string> password;  // set with user
    std::vector<std::size_t> httpDigest;  // demand HTTP Digest instead of WS-Security
    std::vector<std::size_t> basicOnly;   // offer only HTTP Basic
    std::uint16_t discoveryPort = 3702;
    std::int64_t clockSkewSeconds = 0;        // every camera's clock against ours
    std::vector<std::size_t> staleXaddr;      // XAddrs name another host
    std::chrono::milliseconds slow{0};        // before every device-service reply
    std::vector<std::size_t> garbage;         // junk before their ProbeMatches
    std::chrono::milliseconds probeDelay{0};  // a random 0..this before a multicast answer
    bool bye = true;

    // Whether the camera speaks ONVIF at all (--onvif, or --onvif-only).
    bool Speaks(std::size_t camera) const;
    bool OnlyOnvif(std::size_t camera) const;
    bool anyCamera() const { return onvif.all || !onvif.indices.empty() || !onvifOnly.empty(); }
};

// Takes the "--onvif..." or "--clock-skew-s" option at arguments[i], moving i
// to its value; nullopt when it is none of them, else "" or the message.
std::optional<std::string> TakeOnvifOption(std::span<const std::string_view> arguments,
                                           std::size_t& i, OnvifOptions& options);
// An index beyond the cameras would make an option hit no camera.
std::optional<std::string> CheckOnvifIndices(const OnvifOptions& options, std::size_t count);

extern const char* const kOnvifUsage;

}  // namespace velmora::camsim
