#pragma once

#include <functional>

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QWidget>

#include "app/more_button_layout.h"

namespace velmora {

// The MORE button and its drop-down menu of kMoreMenuEntries. Each entry's
// shortcut belongs to the whole window, so it works without opening the menu.
// The window decides what an entry does.
class MoreMenu final : public QObject {
    Q_OBJECT

  public:
    using Handler = std::function<void(MoreCommand)>;

    MoreMenu(QWidget& window, Handler handler);

    QPushButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The entry's action, or null.
    QAction* action(MoreCommand command) const;

  private:
    Handler m_handler;
    QPushButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace velmora
