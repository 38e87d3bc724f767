#pragma once

#include <cstdint>

#include "cameras/onvif_facts.h"
#include "onvif/soap_calls.h"

namespace velmora::onvif {

// Writes what one reply says into the facts; `ourUtcSeconds` is our clock
// when the reply came, for the clock offset.
void ApplyDeviceReply(OnvifFacts& facts, const DeviceReply& reply, std::int64_t ourUtcSeconds);

}  // namespace velmora::onvif
