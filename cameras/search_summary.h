#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// "5,000": a count as the window shows it, thousands grouped with commas.
std::string WithThousands(std::size_t value);

// The status line after a search: "12 cameras" after the first one, "12
// cameras: 2 new, 1 gone" after a later one, which it is compared with.
std::string SearchSummaryText(std::size_t listed, std::size_t newCount, std::size_t goneCount,
                              bool firstSearch);

}  // namespace velmora
