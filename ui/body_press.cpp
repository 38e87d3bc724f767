#include "ui/body_press.h"

#include <algorithm>

namespace velmora {

BodyPress ClassifyBodyPress(int x, int y, int width, int height) {
    const int left = std::max(width - kResizeCornerSize, 1);
    const int top = std::max(height - kResizeCornerSize, 1);
    const bool inCorner = x >= left && x < width && y >= top && y < height;
    return inCorner ? BodyPress::kResize : BodyPress::kMove;
}

}  // namespace velmora
