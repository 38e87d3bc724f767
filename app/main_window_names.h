#pragma once

#include <QWidget>

namespace velmora {

// What a screen reader says of the main window's controls, once they all
// exist: names where a button's text is an abbreviation or a control has no
// text, what each command does, and each button's key.
void NameMainWindowControls(QWidget& window);

}  // namespace velmora
