#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora {

// Hands each line of the file (without its line feed, the last one even
// without one) to `take`; the error when a read fails.
std::optional<std::string> ForEachLine(int fd, const std::function<void(const std::string&)>& take);

}  // namespace velmora
