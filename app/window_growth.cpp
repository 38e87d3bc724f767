#include "app/window_growth.h"

#include <algorithm>

namespace velmora {

void WindowGrowth::Add(QWidget& control, Growth growth) {
    m_controls.push_back({&control, control.geometry(), growth});
}

void WindowGrowth::AddBelow(QWidget& window, int top, Growth growth) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->geometry().top() >= top) {
            Add(*child, growth);
        }
    }
}

void WindowGrowth::Apply(QSize growth) const {
    const int right = std::max(growth.width(), 0);
    const int down = std::max(growth.height(), 0);
    for (const Control& control : m_controls) {
        if (control.widget.isNull()) {
            continue;
        }
        switch (control.growth) {
            case Growth::kGrow:
                control.widget->setGeometry(control.start.adjusted(0, 0, right, down));
                break;
            case Growth::kMoveDown:
                control.widget->setGeometry(control.start.translated(0, down));
                break;
        }
    }
}

}  // namespace velmora
