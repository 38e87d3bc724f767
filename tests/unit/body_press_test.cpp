#include "ui/body_press.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(BodyPress, CornerSquareResizesEverythingElseMoves) {
    struct Case {
        int x, y, width, height;
        BodyPress expected;
    };
    constexpr int W = 384;
    constexpr int H = 210;
    for (const Case& c : {
             Case{W - 10, H - 10, W, H, BodyPress::kResize},
             Case{W - 1, H - 1, W, H, BodyPress::kResize},
             Case{W - 10, H - 1, W, H, BodyPress::kResize},
             Case{W - 11, H - 1, W, H, BodyPress::kMove},
             Case{W - 1, H - 11, W, H, BodyPress::kMove},
             Case{0, 0, W, H, BodyPress::kMove},
             Case{W / 2, H / 2, W, H, BodyPress::kMove},
             // The end is exclusive.
             Case{W, H - 5, W, H, BodyPress::kMove},
             Case{W - 5, H, W, H, BodyPress::kMove},
             // A dialog smaller than the corner: the square starts at 1, so
             // the first row and column still move it.
             Case{1, 1, 8, 8, BodyPress::kResize},
             Case{0, 5, 8, 8, BodyPress::kMove},
             Case{5, 0, 8, 8, BodyPress::kMove},
         }) {
        EXPECT_EQ(ClassifyBodyPress(c.x, c.y, c.width, c.height), c.expected)
            << c.x << ',' << c.y << " in " << c.width << 'x' << c.height;
    }
}

}  // namespace
}  // namespace velmora
