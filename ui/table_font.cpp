#include "ui/table_font.h"

namespace velmora {

QFont TableFont() {
    QFont font(QString::fromLatin1(kTableFontFamily));
    font.setPointSize(kTableFontPoints);
    return font;
}

void ApplyTableFont(QWidget& table) {
    table.setFont(TableFont());
}

}  // namespace velmora
