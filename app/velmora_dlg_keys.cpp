// The table's menu from the keyboard.
#include <QCursor>

#include "app/main_window_keys.h"
#include "app/velmora_dlg.h"

namespace velmora {

void CVelmoraDlg::OnKeyboardMenu() {
    m_keyboardMenuAt = KeyboardMenuPosition(*m_controls.table());
    m_dispatch.OnRightClick();
    m_keyboardMenuAt.reset();
}

QPoint CVelmoraDlg::ContextMenuPosition() const {
    return m_keyboardMenuAt.value_or(QCursor::pos());
}

}  // namespace velmora
