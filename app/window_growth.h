#pragma once

#include <vector>

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace velmora {

// How a control takes the room a window gains beyond its start size.
enum class Growth {
    kGrow,      // its rectangle grows right and down
    kMoveDown,  // it moves down by the gained height, at its size
};

// The main window's room to grow: each control keeps the rectangle it was
// placed at and is set from it plus the growth, so the start-up pixels stay
// exactly as placed and nothing drifts over many resizes.
class WindowGrowth final {
  public:
    // Takes the control's geometry now as its start rectangle.
    void Add(QWidget& control, Growth growth);
    // Every child of the window placed at or below `top`: the bottom row, and
    // whatever joins it later.
    void AddBelow(QWidget& window, int top, Growth growth);
    // The growth is clamped at zero: below the start size nothing moves.
    void Apply(QSize growth) const;

  private:
    struct Control {
        QPointer<QWidget> widget;
        QRect start;
        Growth growth;
    };
    std::vector<Control> m_controls;
};

}  // namespace velmora
