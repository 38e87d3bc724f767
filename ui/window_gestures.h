#pragma once

#include <QWidget>

namespace velmora {

// The window system's own moving and resizing of a window, asked for while the
// mouse button that starts it is held. Tests put a recorder in its place.
class WindowGestures {
  public:
    virtual ~WindowGestures() = default;

    // true when the window system took over the move.
    virtual bool StartMove(QWidget& window) = 0;
    // Resizing from the bottom-right corner; true when the system took it over.
    virtual bool StartResize(QWidget& window) = 0;
};

// The platform's gestures, through the window's QWindow.
WindowGestures& SystemWindowGestures();

}  // namespace velmora
