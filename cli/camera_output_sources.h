#pragma once

#include <nlohmann/json.hpp>

#include "cli/camera_output.h"

namespace velmora::cli {

// A row's "sources" and what ONVIF said of its camera; for a camera keyed by
// its endpoint, a null "mac", the "endpoint" and the note.
void AddSourceValues(nlohmann::ordered_json& object, const RowSources& sources);

}  // namespace velmora::cli
