#include "ui/dialog_font.h"

namespace velmora {

void ApplyDialogFont(QWidget& window) {
    // The template's face was narrow; the first of these that is installed
    // keeps every text inside its control's rectangle. Liberation Sans, wider,
    // would cut "NORMAL MODE" in its 80-pixel label.
    QFont font = window.font();
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(8);
    window.setFont(font);
}

}  // namespace velmora
