#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cameras/camera_watch.h"

namespace velmora::cli {

// A watch line's "sources" (the protocols the camera is heard by) and, for a
// camera keyed by its endpoint, a null "mac" and its "endpoint".
void AddWatchSources(nlohmann::ordered_json& line, const WatchEvent& event);
// The same for a person: "  src both", "  endpoint urn:...".
std::string SourceWords(const WatchEvent& event);

}  // namespace velmora::cli
