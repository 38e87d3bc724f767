#pragma once

#include <vector>

#include <QPaintDevice>
#include <QString>
#include <QStringList>

#include "report/report_document.h"

namespace velmora::pdf {

// A row with every cell's text wrapped to its column: the lines of a cell are
// its first text's, then its second's.
struct MeasuredRow {
    std::vector<QStringList> cells;
    double height = 0;
};

struct MeasuredTable {
    TableLook look = TableLook::kList;
    bool keyColumn = false;
    std::vector<double> widths;  // by column, in dots
    bool hasHeader = false;
    MeasuredRow header;
    std::vector<MeasuredRow> rows;
};

// A block measured for the page's width, in the device's dots: a text block's
// lines, or a table's columns and rows.
struct MeasuredBlock {
    BlockKind kind = BlockKind::kParagraph;
    bool newPage = false;
    double gapBefore = 0;  // dropped at the top of a page
    double height = 0;     // a text block's
    double gapAfter = 0;
    QStringList lines;
    MeasuredTable table;
};

// Every text measured once, in the faces it is drawn in on `device`.
std::vector<MeasuredBlock> MeasureDocument(const ReportDocument& document, QPaintDevice& device,
                                           double width);

}  // namespace velmora::pdf
