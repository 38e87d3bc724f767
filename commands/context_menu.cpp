#include "commands/context_menu.h"

#include <QAction>
#include <QMenu>

#include "protocol/qt_text.h"

namespace velmora {

std::optional<Command> ExecContextMenu(QWidget* parent, const std::vector<MenuEntry>& entries,
                                       const QPoint& screenPosition) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("cameraContextMenu"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view text = entries[i].text;
        QAction* action = menu.addAction(QStringFromLatin1(text));
        action->setData(static_cast<qulonglong>(i));
    }
    // The chosen action names its entry by place, so only an offered entry comes back.
    const QAction* chosen = menu.exec(screenPosition);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(chosen->data().toULongLong());
    if (index >= entries.size()) {
        return std::nullopt;
    }
    return entries[index].command;
}

}  // namespace velmora
