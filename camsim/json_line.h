#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::camsim {

// Keys stay in the order they were set, so a line reads like the record it describes.
using JsonLine = nlohmann::ordered_json;

// The line's text, without a line end; anything beyond ASCII is escaped.
std::string LineText(const JsonLine& line);

// Bytes from a camera (its version text) may be anything: each byte is taken as
// the Latin-1 character it names, so the line stays valid JSON and says which
// bytes came.
std::string ByteText(std::string_view bytes);

}  // namespace velmora::camsim
