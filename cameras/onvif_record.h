#pragma once

#include <string>
#include <string_view>

#include "cameras/camera_columns.h"
#include "cameras/onvif_facts.h"
#include "protocol/search_packet.h"

namespace velmora {

// The record an ONVIF-only camera would have sent, so that every column,
// sort, flag and guard reads it as it reads Velmora's own: op 2, the magic,
// `mac`, the address it said (or the reply's source), mask, gateway, DNS,
// the HTTP port of its XAddr, the firmware text cut to the record's 21
// bytes and the DHCP flag. It carries no run time (the 231-byte form).
SearchPacket RecordOfOnvif(const OnvifSighting& sighting, const MacAddress& mac);

// A key for a device whose MAC is not known: the group bit set, so no
// camera's own MAC can be one, and 40 bits of a hash of its endpoint.
// `attempt` moves past another endpoint that took the same key.
MacAddress EndpointKey(std::string_view endpoint, std::uint32_t attempt = 0);
bool IsEndpointKey(const MacAddress& mac);

// An ONVIF-only row's cells say what ONVIF said: its firmware text whole,
// and "MAC unknown" for a device keyed by its endpoint.
void ShowOnvifTexts(CameraRowTexts& texts, const OnvifFacts& facts, bool endpointKeyed);

inline constexpr std::string_view kMacUnknownCell = "MAC unknown";
inline constexpr std::string_view kMacUnknownNote = "MAC unknown: needs credentials";

}  // namespace velmora
