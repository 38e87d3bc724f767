#pragma once

namespace velmora {

// What a left-button press on a secondary dialog's body asks of the window.
enum class BodyPress { kMove, kResize };

// Side of the bottom-right square that resizes the dialog; every other point
// of the body moves it.
inline constexpr int kResizeCornerSize = 10;

// A press at client point (x, y) of a client area width x height: the corner
// square spans max(width - 10, 1) to width (exclusive) across and likewise
// down.
BodyPress ClassifyBodyPress(int x, int y, int width, int height);

}  // namespace velmora
