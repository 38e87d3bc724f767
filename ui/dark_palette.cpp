#include "ui/dark_palette.h"

#include <QPalette>

namespace velmora {

void ApplyDarkBackground(QWidget& dialog) {
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, ToQColor(kDarkBackground));
    palette.setColor(QPalette::WindowText, ToQColor(kTextColour));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

void SetTextColour(QWidget& label, Rgb colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    label.setPalette(palette);
}

void ApplyDarkField(QWidget& field) {
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, ToQColor(kDarkBackground));
    palette.setColor(QPalette::Text, ToQColor(kTextColour));
    field.setPalette(palette);
}

void ApplyDarkPrompt(QWidget& dialog) {
    QPalette palette = dialog.palette();
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        palette.setColor(role, ToQColor(kDarkBackground));
    }
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, ToQColor(kTextColour));
    }
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

}  // namespace velmora
