#pragma once

#include <cstdint>

namespace velmora {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The dark scheme every dialog shares.
inline constexpr Rgb kDarkBackground{45, 45, 48};
inline constexpr Rgb kTextColour{255, 255, 255};
// Named labels and group boxes.
inline constexpr Rgb kAccentColour{255, 177, 30};
// The main window's mode label.
inline constexpr Rgb kRunModeColour{15, 255, 15};

}  // namespace velmora
