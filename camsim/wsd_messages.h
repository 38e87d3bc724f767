#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "camsim/onvif_identity.h"

namespace velmora::camsim {

// Where each message sits in the camera's sequence (WS-Discovery AppSequence).
struct AppSequence {
    std::uint64_t instanceId = 1;
    std::uint64_t messageNumber = 1;
};

// WS-Discovery 2005/04 over SOAP 1.2 and WS-Addressing 2004/08.
std::string ProbeMatches(const OnvifIdentity& camera, std::string_view relatesTo,
                         AppSequence sequence);
std::string Hello(const OnvifIdentity& camera, AppSequence sequence);
std::string Bye(const OnvifIdentity& camera, AppSequence sequence);

// What a garbage camera sends before its ProbeMatches: cut short, with a
// DOCTYPE of nested entities, a well-formed SOAP message of an unknown action,
// and its own ProbeMatches padded to the largest datagram loopback carries.
std::vector<std::string> GarbageDatagrams(const OnvifIdentity& camera, std::string_view relatesTo,
                                          AppSequence sequence);
inline constexpr std::size_t kLargestUdpPayload = 65507;

// Whether a Probe's Types ask for what the cameras are: tds:Device,
// dn:NetworkVideoTransmitter, or nothing in particular.
bool TypesMatch(std::string_view types);

}  // namespace velmora::camsim
