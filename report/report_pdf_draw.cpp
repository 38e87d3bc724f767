#include "report/report_pdf_draw.h"

#include <QFontMetricsF>
#include <QPen>

#include "report/report_pdf_look.h"

namespace velmora::pdf {
namespace {

QFont BandFace() {
    return Face("DejaVu Sans", 7.5);
}

void DrawBands(QPainter& painter, const QRectF& page, const PageBands& bands, int number) {
    const double band = Dots(kBandPt);
    painter.setFont(BandFace());
    painter.setPen(QPen(Qt::black, Dots(0.5)));
    const QRectF header(page.left(), page.top(), page.width(), band * 0.7);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, bands.title);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, bands.date);
    painter.drawLine(QPointF(page.left(), header.bottom()), QPointF(page.right(), header.bottom()));
    const QRectF footer(page.left(), page.bottom() - band * 0.7, page.width(), band * 0.7);
    painter.drawLine(QPointF(page.left(), footer.top()), QPointF(page.right(), footer.top()));
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("page %1 of %2").arg(number).arg(bands.count));
}

void DrawLines(QPainter& painter, const QStringList& lines, const QFontMetricsF& metrics,
               QPointF at) {
    double baseline = at.y() + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(at.x(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

// One row of a table: the header row filled, lines round every cell but the
// facts', the naming column and the header row in bold.
void DrawRow(QPainter& painter, const MeasuredTable& table, const MeasuredRow& row, bool header,
             QPointF at) {
    const QFont plain = CellFace(table.look, false);
    const QFont bold = CellFace(table.look, true);
    const QFontMetricsF metrics(plain, painter.device());
    const bool lined = table.look != TableLook::kFacts;
    double x = at.x();
    for (std::size_t column = 0; column < table.widths.size(); ++column) {
        const QRectF cell(x, at.y(), table.widths[column], row.height);
        x += table.widths[column];
        if (lined) {
            if (header || (table.keyColumn && column == 0)) {
                painter.fillRect(cell, kHeaderFill);
            }
            painter.setPen(QPen(kBorderColour, Dots(kBorderPt)));
            painter.drawRect(cell);
        }
        painter.setPen(Qt::black);
        painter.setFont(header || (table.keyColumn && column == 0) ? bold : plain);
        DrawLines(painter, row.cells[column], metrics,
                  QPointF(cell.left() + Dots(PadAcross(table.look)),
                          cell.top() + Dots(PadDown(table.look))));
    }
}

}  // namespace

void DrawPage(QPainter& painter, const QRectF& page, const PageBands& bands, int number,
              const std::vector<MeasuredBlock>& blocks, const PagePieces& pieces) {
    DrawBands(painter, page, bands, number);
    const QPointF body(page.left(), page.top() + Dots(kBandPt));
    for (const Piece& piece : pieces) {
        const MeasuredBlock& block = blocks[piece.block];
        const QPointF at(body.x(), body.y() + piece.top);
        if (block.kind != BlockKind::kTable) {
            const QFont face = TextFace(block.kind);
            painter.setPen(Qt::black);
            painter.setFont(face);
            DrawLines(painter, block.lines, QFontMetricsF(face, painter.device()), at);
            continue;
        }
        const MeasuredTable& table = block.table;
        const bool header = piece.row == kHeaderRow;
        DrawRow(painter, table,
                header ? table.header : table.rows[static_cast<std::size_t>(piece.row)], header,
                at);
    }
}

}  // namespace velmora::pdf
