#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

namespace velmora {

// Dialog templates are laid out in dialog units of the 8-point dialog font,
// whose base units are 6 x 13 pixels: one unit is 1.5 pixels across and
// 1.625 pixels down.
inline int DluX(double units) {
    return qRound(units * 1.5);
}
inline int DluY(double units) {
    return qRound(units * 1.625);
}
inline QRect DluRect(double x, double y, double width, double height) {
    return {DluX(x), DluY(y), DluX(width), DluY(height)};
}
inline QSize DluSize(double width, double height) {
    return {DluX(width), DluY(height)};
}

}  // namespace velmora
