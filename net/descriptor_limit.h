#pragma once

#include <cstdint>

namespace velmora {

// Raises the soft limit on open descriptors to the hard one (a rollout keeps
// a connection per camera, a search a socket per address), never lowers it.
// Returns the soft limit in force afterwards; a refusal leaves it as it was.
std::uint64_t RaiseDescriptorLimit();

// Descriptors this process may still open under its soft limit: the limit
// less those open now (counted in /proc/self/fd). Unknown: a large number.
std::uint64_t FreeDescriptors();

}  // namespace velmora
