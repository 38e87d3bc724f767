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
// A message box or file dialog in the same look: dark background, white text,
// and its lists and fields dark as well; the buttons keep the style's look.
void ApplyDarkPrompt(QWidget& dialog);

}  // namespace velmora
