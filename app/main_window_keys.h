#pragma once

#include <functional>

#include <QTableView>
#include <QWidget>

namespace velmora {

// The main window by keyboard, once all its controls exist: Tab runs through
// the controls row by row and ends at the table, which passes Tab on; each
// button of kButtonShortcuts answers its key wherever the focus is in the
// window; the Menu key and Shift+F10 in the table call `openMenu`.
void SetUpKeyboard(QWidget& window, QTableView& table, std::function<void()> openMenu);

// Where the table's menu opens when asked from the keyboard: under the
// current cell, brought into view, or at the table's top left without one.
QPoint KeyboardMenuPosition(QTableView& table);

}  // namespace velmora
