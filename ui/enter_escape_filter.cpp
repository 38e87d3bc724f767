#include "ui/enter_escape_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velmora {

EnterEscapeFilter::EnterEscapeFilter(QWidget& window) : QObject(&window), m_window(&window) {
    // The application sees a key before the focused control does, whichever
    // control of the window has the focus, including ones made later.
    QCoreApplication::instance()->installEventFilter(this);
}

bool EnterEscapeFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
        return false;
    }
    return static_cast<QWidget*>(watched)->window() == m_window;
}

}  // namespace velmora
