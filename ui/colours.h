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

// The flags: dark tints with white text, in the window's dark look.
inline constexpr RowColours kSameIpRow{{0x70, 0x24, 0x28}, kTextColour};       // 10.6:1
inline constexpr RowColours kOtherSubnetRow{{0x7a, 0x56, 0x12}, kTextColour};  // 6.6:1
// A command's outcome. Told apart without hue as well: the verified tint, the
// other outcomes' tint and a plain row of the style's table differ pairwise by
// 3:1 or more (the verified tint is 3.4:1 from the plain row and 3.7:1 from the
// other outcomes' tint).
inline constexpr RowColours kVerifiedRow{{0x44, 0x9c, 0x54}, {0, 0, 0}};      // 6.1:1
inline constexpr RowColours kUnverifiedRow{{0x60, 0x10, 0x48}, kTextColour};  // 12.6:1
// A plain row: the style's table, which the window keeps.
inline constexpr RowColours kPlainRow{{0xff, 0xff, 0xff}, {0, 0, 0}};  // 21:1

}  // namespace velmora
