#pragma once

#include <vector>

#include "report/report_pdf_measure.h"

namespace velmora::pdf {

// What goes where on a page: a text block whole, a table's header row
// (kHeaderRow), or one of its rows, at `top` dots below the body's top.
inline constexpr int kHeaderRow = -1;
struct Piece {
    std::size_t block = 0;
    int row = 0;  // a table's row, kHeaderRow, or 0 for a text block
    double top = 0;
};
using PagePieces = std::vector<Piece>;

// The pages in one pass: a row never split, a table's header row again on
// every page it runs on, a heading kept with the start of what follows (never
// the last line of a page), and a heading that asks for a page of its own.
std::vector<PagePieces> Paginate(const std::vector<MeasuredBlock>& blocks, double bodyHeight);

}  // namespace velmora::pdf
