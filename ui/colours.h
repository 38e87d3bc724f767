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

// A tinted row of the camera table: its background and the text drawn on it,
// set together so that the pair reads the same whatever the table's palette.
// Every pair keeps a contrast of at least 4.5:1.
struct RowColours {
    Rgb background;
    Rgb text;
};

// The flags: dark tints with white text, in the window's dark look, and far
// from the light outcome tints.
inline constexpr RowColours kSameIpRow{{0x70, 0x24, 0x28}, kTextColour};       // 10.6:1
inline constexpr RowColours kOtherSubnetRow{{0x7a, 0x56, 0x12}, kTextColour};  // 6.6:1
// A command's outcome: light tints with black text.
inline constexpr RowColours kVerifiedRow{{0xc6, 0xef, 0xce}, {0, 0, 0}};    // 16.6:1
inline constexpr RowColours kUnverifiedRow{{0xf4, 0xb6, 0xc2}, {0, 0, 0}};  // 12.3:1

}  // namespace velmora
