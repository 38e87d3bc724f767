#pragma once

#include <cstdint>
#include <string>

namespace velmora::onvif {

// "YYYY-MM-DDThh:mm:ssZ" for seconds since 1970 (UTC), as WS-Security's Created.
std::string FormatUtcSeconds(std::int64_t seconds);

}  // namespace velmora::onvif
