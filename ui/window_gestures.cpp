#include "ui/window_gestures.h"

#include <QWindow>

namespace velmora {
namespace {

class SystemGestures final : public WindowGestures {
  public:
    bool StartMove(QWidget& window) override {
        QWindow* handle = window.windowHandle();
        return handle != nullptr && handle->startSystemMove();
    }
    bool StartResize(QWidget& window) override {
        QWindow* handle = window.windowHandle();
        return handle != nullptr && handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
    }
};

}  // namespace

WindowGestures& SystemWindowGestures() {
    static SystemGestures gestures;
    return gestures;
}

}  // namespace velmora
