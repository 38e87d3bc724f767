#include "commands/context_menu.h"

#include <QAction>
#include <QMenu>

namespace velmora {

std::optional<MenuCommand> ExecContextMenu(QWidget* parent, const std::vector<MenuEntry>& entries,
                                           const QPoint& screenPosition) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("cameraContextMenu"));
    for (const MenuEntry& entry : entries) {
        QAction* action = menu.addAction(
            QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size())));
        action->setData(static_cast<int>(entry.command));
    }
    // The chosen number comes back here; it is never sent as a command.
    const QAction* chosen = menu.exec(screenPosition);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    return static_cast<MenuCommand>(chosen->data().toInt());
}

}  // namespace velmora
