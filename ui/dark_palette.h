#pragma once

#include <QColor>
#include <QWidget>

#include "ui/colours.h"

namespace velmora {

inline QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// The dark background with white text on a dialog; its labels inherit it.
void ApplyDarkBackground(QWidget& dialog);
// A label's own text colour on the dark background.
void SetTextColour(QWidget& label, Rgb colour);
// An edit field drawn dark with white text, as the dialogs' edits are.
void ApplyDarkField(QWidget& field);

}  // namespace velmora
