#pragma once

#include <vector>

#include <QPainter>
#include <QRectF>
#include <QString>

#include "report/report_pdf_measure.h"
#include "report/report_pdf_paginate.h"

namespace velmora::pdf {

// What every page shows above and below its body.
struct PageBands {
    QString title;  // left in the header
    QString date;   // right in the header
    int count = 0;  // the footer's "page N of M"
};

// Draws one page: the header and footer around `page` (the writer's paint
// rectangle), and the pieces in the body between them.
void DrawPage(QPainter& painter, const QRectF& page, const PageBands& bands, int number,
              const std::vector<MeasuredBlock>& blocks, const PagePieces& pieces);

}  // namespace velmora::pdf
