#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A line longer than this is damage (a journal line is a few hundred bytes):
// reading never holds more of one line than this.
inline constexpr std::size_t kJournalLineBound = std::size_t{1} << 20;

// Each line of the file without its line feed (the last one even without
// one), or nothing for a line longer than the bound. The view is valid only
// during the call.
using LineTaker = std::function<void(std::optional<std::string_view> line)>;

// Hands each line to `take`, holding no more than `bound` bytes of a line;
// the error when a read fails.
std::optional<std::string> ForEachLine(int fd, std::size_t bound, const LineTaker& take);

}  // namespace velmora
