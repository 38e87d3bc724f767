/*
 * Watches the window's events for its first paint, then prints the time and closes the window from
 * a zero timer. Later paints are ignored.
 */
#include "app/startup_probe.h"

#include <chrono>
#include <iostream>

#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace velmora {

StartupProbe::StartupProbe(QWidget& window) : QObject(&window), m_window(window) {
    window.installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        // After this paint has finished and reached the screen.
        QTimer::singleShot(0, this, [this] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::cout << "shown " << std::chrono::nanoseconds(now).count() << std::endl;
            // A dialog is ended through done(), which makes its exec() return and runs the
            // window's own closing steps.
            if (auto* dialog = qobject_cast<QDialog*>(&m_window)) {
                dialog->done(QDialog::Accepted);
            } else {
                m_window.close();
            }
        });
    }
    return false;
}

}  // namespace velmora
