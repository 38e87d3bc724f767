#include "ui/pictures.h"

#include <QPainter>
#include <QPolygonF>

#include "ui/dark_palette.h"

namespace velmora {
namespace {

void DrawWarning(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF triangle{{QPointF(15.5, 1.5), QPointF(29.5, 26.0), QPointF(1.5, 26.0)}};
    painter.setPen(QPen(QColor(214, 128, 8), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 165, 20));
    painter.drawPolygon(triangle);

    const QColor mark(35, 35, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawRoundedRect(QRectF(14.0, 9.0, 3.0, 10.0), 1.2, 1.2);
    painter.drawEllipse(QRectF(14.0, 20.5, 3.0, 3.0));
}

void DrawInformation(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 180, 255), 1.0));
    painter.setBrush(QColor(30, 110, 220));
    painter.drawEllipse(QPointF(15.5, 14.0), 12.5, 12.5);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(13.75, 5.0, 3.5, 3.5));
    painter.drawRect(QRectF(14.0, 11.0, 3.0, 10.0));
    painter.drawRect(QRectF(12.0, 11.0, 2.0, 1.5));
    painter.drawRect(QRectF(12.0, 20.0, 7.0, 2.0));
}

void DrawNetwork(QPainter& painter) {
    // Square pixels keep "IP" crisp at this size.
    const QColor frame(200, 200, 205);
    const QColor screen(25, 90, 200);
    const QColor stand(150, 150, 155);
    painter.fillRect(QRect(1, 1, 22, 17), frame);
    painter.fillRect(QRect(3, 3, 18, 13), screen);

    painter.fillRect(QRect(7, 5, 2, 9), Qt::white);   // I
    painter.fillRect(QRect(11, 5, 2, 9), Qt::white);  // P: stem
    painter.fillRect(QRect(11, 5, 5, 2), Qt::white);  //    top
    painter.fillRect(QRect(15, 6, 2, 4), Qt::white);  //    right
    painter.fillRect(QRect(11, 9, 5, 2), Qt::white);  //    middle

    painter.fillRect(QRect(10, 18, 4, 4), stand);
    painter.fillRect(QRect(6, 22, 12, 2), stand);

    const QColor cable(230, 200, 40);
    painter.fillRect(QRect(23, 8, 5, 2), cable);
    painter.fillRect(QRect(26, 8, 2, 9), cable);
    painter.fillRect(QRect(24, 17, 6, 7), QColor(215, 215, 220));  // plug body
    painter.fillRect(QRect(25, 22, 4, 1), QColor(200, 160, 40));   // contacts
    painter.fillRect(QRect(26, 24, 2, 3), QColor(140, 140, 145));  // latch
}

}  // namespace

QImage DrawPicture(PictureId id) {
    QImage image(kPictureSize, QImage::Format_RGB888);
    image.fill(ToQColor(kDarkBackground));
    QPainter painter(&image);
    switch (id) {
        case PictureId::kWarning:
            DrawWarning(painter);
            break;
        case PictureId::kInformation:
            DrawInformation(painter);
            break;
        case PictureId::kNetwork:
            DrawNetwork(painter);
            break;
    }
    return image;
}

}  // namespace velmora
