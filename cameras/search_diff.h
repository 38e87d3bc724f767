#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "cameras/camera_list.h"

namespace velmora {

// How one search's cameras differ from the previous search's, by MAC.
struct SearchDiff {
    std::unordered_set<std::uint64_t> newMacs;  // by MacKey
    std::vector<MacAddress> gone;               // in the previous search's order
};

// `previous` holds the MacKeys of the previous search in its list order.
SearchDiff DiffSearches(const std::vector<std::uint64_t>& previous, const CameraList& current);
std::vector<std::uint64_t> MacKeysOf(const CameraList& cameras);
// "Gone since the previous search: 00:11:22:33:44:55, ..."; empty when none went.
std::string GoneDetails(const SearchDiff& diff);

}  // namespace velmora
