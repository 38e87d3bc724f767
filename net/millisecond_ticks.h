#pragma once

#include <chrono>
#include <cstdint>

namespace velmora {

// The tick count a search request carries: this PC's steady clock in
// milliseconds, wrapping at 32 bits as the record's field does.
inline std::uint32_t MillisecondTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace velmora
