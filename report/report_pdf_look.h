#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "report/report_document.h"

namespace velmora::pdf {

// The look of the PDF, as the standalone HTML's style sheet gives it: sizes in
// points, turned into the writer's dots where they are used.
inline constexpr int kResolution = 600;      // dots per inch: fine enough for hairlines
inline constexpr double kBandPt = 25.5;      // header and footer, inside the page margins
inline constexpr double kHeadingGapPt = 14;  // above a heading that does not start a page
inline constexpr double kHeadingAfterPt = 4;
inline constexpr double kTableAfterPt = 6;
inline constexpr double kBorderPt = 0.75;  // "1px"
inline constexpr double kSignatureRowPt = 28;
inline const QColor kBorderColour{0x77, 0x77, 0x77};
inline const QColor kHeaderFill{0xe4, 0xe4, 0xe4};

inline double Dots(double points) {
    return points * kResolution / 72.0;
}

inline QFont Face(const char* family, double points, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The face of a block's text, and of a table's cells (bold for the header
// row and the naming first column).
inline QFont TextFace(BlockKind kind) {
    switch (kind) {
        case BlockKind::kTitle:
            return Face("DejaVu Sans", 16, true);
        case BlockKind::kHeading:
            return Face("DejaVu Sans", 12, true);
        case BlockKind::kSubheading:
            return Face("DejaVu Sans", 10.5, true);
        default:
            return Face("DejaVu Sans", 9);
    }
}
inline QFont CellFace(TableLook look, bool bold) {
    return look == TableLook::kList ? Face("DejaVu Sans Condensed", 7, bold)
                                    : Face("DejaVu Sans", 9, bold);
}

// The padding inside a cell, across and down, in points.
inline double PadAcross(TableLook look) {
    return look == TableLook::kFacts ? 2 : 3;
}
inline double PadDown(TableLook look) {
    return look == TableLook::kList ? 1 : 2;
}

}  // namespace velmora::pdf
