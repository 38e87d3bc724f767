#include "app/more_menu.h"

#include <QKeySequence>

#include "protocol/qt_text.h"

namespace velmora {

MoreMenu::MoreMenu(QWidget& window, Handler handler)
    : QObject(&window), m_handler(std::move(handler)) {
    const ControlPlacement& placement = kMoreButtonLayout;
    m_button = new QPushButton(QStringFromLatin1(placement.text), &window);
    m_button->setObjectName(QStringFromLatin1(kMoreButtonName));
    m_button->setAccessibleName(QStringLiteral("More"));
    m_button->setAccessibleDescription(QStringLiteral("The window's further functions"));
    m_button->setGeometry(placement.rect.left, placement.rect.top, placement.rect.width,
                          placement.rect.height);
    m_button->setAutoDefault(false);

    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringFromLatin1(kMoreMenuName));
    m_menu->setAccessibleName(QStringLiteral("More"));
    for (const MoreMenuEntry& entry : kMoreMenuEntries) {
        QAction* action = m_menu->addAction(QStringFromLatin1(entry.text));
        action->setObjectName(QStringFromLatin1(entry.objectName));
        action->setShortcut(QKeySequence(QStringFromLatin1(entry.shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
        // On the window itself, so the shortcut does not hang on the button.
        window.addAction(action);
        const MoreCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { m_handler(command); });
    }
    m_button->setMenu(m_menu);
}

QAction* MoreMenu::action(MoreCommand command) const {
    for (std::size_t i = 0; i < kMoreMenuEntries.size(); ++i) {
        if (kMoreMenuEntries[i].command == command) {
            return m_menu->actions().value(static_cast<qsizetype>(i));
        }
    }
    return nullptr;
}

}  // namespace velmora
