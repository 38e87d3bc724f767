#pragma once

#include <QObject>
#include <QWidget>

namespace velmora {

// For timing start-up: when the window has painted itself for the first time,
// prints "shown <nanoseconds since the epoch>" on stdout and closes it.
class StartupProbe final : public QObject {
    Q_OBJECT

  public:
    explicit StartupProbe(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& m_window;
    bool m_seen = false;
};

}  // namespace velmora
