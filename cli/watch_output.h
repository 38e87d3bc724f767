#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "cameras/camera_watch.h"

namespace velmora::cli {

enum class WatchFormat { kJsonLines, kTable };

bool ParseWatchFormat(std::string_view text, WatchFormat& format);

// "2024-05-01T12:00:00.123Z".
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// One line, ending in a newline. JSON lines: {"time", "event", "mac", then
// the event's fields}; appeared carries the row as search lists it, changed
// each field as {"before", "after"}. The table: time, event, MAC, then the
// fields as words, for a person.
std::string WatchEventLine(const WatchEvent& event, const CameraWatch& watch, bool adminMode,
                           WatchFormat format, std::chrono::system_clock::time_point time);
// The events a full queue refused.
std::string OverflowLine(std::uint64_t dropped, WatchFormat format,
                         std::chrono::system_clock::time_point time);
// The table's first line.
std::string WatchTableHeader();

}  // namespace velmora::cli
