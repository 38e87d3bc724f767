#pragma once

#include <optional>
#include <string>

#include "cameras/onvif_facts.h"

namespace velmora::test {

// A described ONVIF device as a search would hand it over: its endpoint, the
// address it replied from, and (when given) the MAC it said.
inline OnvifSighting SampleSighting(std::string endpoint, const Ipv4Address& source,
                                    std::optional<MacAddress> mac = std::nullopt,
                                    std::uint64_t round = 1, CardIndex card = 1) {
    OnvifSighting sighting;
    sighting.facts.endpoint = std::move(endpoint);
    sighting.facts.mac = mac;
    sighting.facts.access = mac ? OnvifAccess::kSigned : OnvifAccess::kNeedsCredentials;
    sighting.facts.httpPort = 80;
    sighting.source = source;
    sighting.card = card;
    sighting.round = round;
    return sighting;
}

}  // namespace velmora::test
