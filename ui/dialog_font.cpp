#include "ui/dialog_font.h"

namespace velmora {

void ApplyDialogFont(QWidget& window) {
    // The template's face was narrow; the first of these that is installed
    // keeps every text inside its control's rectangle.
    QFont font = window.font();
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(8);
    window.setFont(font);
}

}  // namespace velmora
