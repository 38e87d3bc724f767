#include "ui/application_icon.h"

#include <QPainter>
#include <QPixmap>

#include "ui/dark_palette.h"

namespace velmora {

QPixmap DrawApplicationIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit grid, scaled to the size asked for.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(kDarkBackground));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31.0, 31.0), 6.0, 6.0);

    const QColor accent = ToQColor(kAccentColour);
    painter.setBrush(QColor(200, 200, 205));
    painter.drawRoundedRect(QRectF(4.0, 10.0, 24.0, 16.0), 3.0, 3.0);  // body
    painter.drawRect(QRectF(10.0, 7.0, 8.0, 4.0));                     // viewfinder
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(16.0, 18.0), 6.5, 6.5);  // lens ring
    painter.setBrush(ToQColor(kDarkBackground));
    painter.drawEllipse(QPointF(16.0, 18.0), 4.0, 4.0);  // lens
    painter.setBrush(QColor(120, 190, 255));
    painter.drawEllipse(QPointF(14.8, 16.8), 1.3, 1.3);  // glint
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(24.5, 13.0), 1.3, 1.3);  // recording light
    return pixmap;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(DrawApplicationIcon(size));
    }
    return icon;
}

}  // namespace velmora
