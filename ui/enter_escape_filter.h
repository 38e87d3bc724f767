#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Discards Enter and Escape pressed anywhere in one window, before the focused
// control sees them, so that neither presses a button nor closes the window.
// Lives as the window's child and stops filtering when it goes.
class EnterEscapeFilter final : public QObject {
    Q_OBJECT

  public:
    explicit EnterEscapeFilter(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> m_window;
};

}  // namespace velmora
