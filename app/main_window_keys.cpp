#include "app/main_window_keys.h"

#include <algorithm>
#include <vector>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include "app/button_shortcuts.h"
#include "protocol/qt_text.h"

namespace velmora {
namespace {

// The Menu key and Shift+F10 on the table; a keyboard menu request the window
// system or a screen reader makes of the table goes the same way, so that
// the menu never opens at the mouse for them.
class TableMenuKeys final : public QObject {
  public:
    TableMenuKeys(QTableView& table, std::function<void()> openMenu)
        : QObject(&table), m_openMenu(std::move(openMenu)) {
        table.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            m_openMenu();
            return true;
        }
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const QKeyCombination keys = static_cast<QKeyEvent*>(event)->keyCombination();
        if (keys == QKeyCombination(Qt::Key_Menu) || keys == (Qt::SHIFT | Qt::Key_F10)) {
            m_openMenu();
            return true;
        }
        return false;
    }

  private:
    std::function<void()> m_openMenu;
};

void AddButtonShortcuts(QWidget& window) {
    for (const ButtonShortcut& entry : kButtonShortcuts) {
        auto* button = window.findChild<QPushButton*>(QStringFromLatin1(entry.objectName));
        if (button == nullptr) {
            continue;
        }
        const QKeySequence keys(entry.keys);
        const QString tip = entry.tip.empty() ? button->text() : QStringFromLatin1(entry.tip);
        button->setToolTip(tip % QStringLiteral(" (") % keys.toString(QKeySequence::NativeText) %
                           QStringLiteral(")"));
        // A window shortcut, so the key works with the focus in the table or a field.
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && !button->isHidden()) {
                button->click();
            }
        });
    }
}

// Row by row, left to right, as the controls are placed; the table last.
void SetTabOrder(QWidget& window, QTableView& table) {
    std::vector<QWidget*> order;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != &table && (child->focusPolicy() & Qt::TabFocus) != 0) {
            order.push_back(child);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const QWidget* a, const QWidget* b) {
        const QPoint p = a->geometry().topLeft();
        const QPoint q = b->geometry().topLeft();
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    order.push_back(&table);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace

void SetUpKeyboard(QWidget& window, QTableView& table, std::function<void()> openMenu) {
    table.setTabKeyNavigation(false);
    AddButtonShortcuts(window);
    SetTabOrder(window, table);
    new TableMenuKeys(table, std::move(openMenu));
}

QPoint KeyboardMenuPosition(QTableView& table) {
    QWidget* viewport = table.viewport();
    const QModelIndex current = table.currentIndex();
    if (!current.isValid()) {
        return viewport->mapToGlobal(QPoint(0, 0));
    }
    table.scrollTo(current);
    const QRect cell = table.visualRect(current).intersected(viewport->rect());
    return viewport->mapToGlobal(cell.bottomLeft());
}

}  // namespace velmora
