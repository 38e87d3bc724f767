#include "report/report_pdf_measure.h"

#include <algorithm>
#include <numeric>

#include <QFontMetricsF>

#include "cameras/display_width.h"
#include "protocol/qt_text.h"
#include "report/report_pdf_look.h"
#include "report/report_pdf_wrap.h"

namespace velmora::pdf {
namespace {

struct CellFaces {
    QFontMetricsF plain;
    QFontMetricsF bold;
};

// The widest line of each column, and its longest word: what the columns'
// widths are shared out by.
struct ColumnNeeds {
    std::vector<double> widest;
    std::vector<double> narrowest;
};

bool BoldCell(const BlockTable& table, std::size_t column) {
    return table.keyColumn && column == 0;
}

ColumnNeeds NeedsOf(const BlockTable& table, const std::vector<std::vector<QString>>& texts,
                    const CellFaces& faces) {
    const std::size_t columns = texts.empty() ? 0 : texts.front().size() / 2;
    ColumnNeeds needs{std::vector<double>(columns, 0), std::vector<double>(columns, 0)};
    for (std::size_t row = 0; row < texts.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const bool bold = (row == 0 && !table.titles.empty()) || BoldCell(table, column);
            const QFontMetricsF& metrics = bold ? faces.bold : faces.plain;
            const bool whole = column < table.whole.size() && table.whole[column];
            for (const QString& text : {texts[row][2 * column], texts[row][2 * column + 1]}) {
                const double width = metrics.horizontalAdvance(text);
                needs.widest[column] = std::max(needs.widest[column], width);
                const bool oneWord = whole || !text.contains(QLatin1Char(' '));
                needs.narrowest[column] =
                    std::max(needs.narrowest[column], oneWord ? width : LongestWord(text, metrics));
            }
        }
    }
    return needs;
}

// As a browser shares out a table's width: a list spans the page, every
// column its widest line when that fits, else the wrapping columns give way.
std::vector<double> ColumnWidths(const BlockTable& table, const ColumnNeeds& needs, double width,
                                 double padding) {
    const std::size_t columns = needs.widest.size();
    std::vector<double> widths(columns);
    if (table.look == TableLook::kSignatures) {
        std::fill(widths.begin(), widths.end(), width / static_cast<double>(columns));
        return widths;
    }
    double widest = 0;
    double narrowest = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        widest += needs.widest[column] + padding;
        narrowest += needs.narrowest[column] + padding;
    }
    const bool spans = table.look == TableLook::kList;
    for (std::size_t column = 0; column < columns; ++column) {
        const double natural = needs.widest[column] + padding;
        const double least = needs.narrowest[column] + padding;
        if (widest <= width) {
            widths[column] = spans ? natural * width / std::max(widest, 1.0) : natural;
        } else if (narrowest < width) {
            const double give = (natural - least) / std::max(widest - narrowest, 1.0);
            widths[column] = least + give * (width - narrowest);
        } else {
            widths[column] = least * width / narrowest;
        }
    }
    return widths;
}

MeasuredRow MeasureRow(const BlockTable& table, const std::vector<QString>& texts,
                       const std::vector<double>& widths, bool header, const CellFaces& faces) {
    MeasuredRow row;
    const double padAcross = 2 * Dots(PadAcross(table.look));
    std::size_t most = 1;
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const QFontMetricsF& metrics = header || BoldCell(table, column) ? faces.bold : faces.plain;
        QStringList lines = WrapText(texts[2 * column], metrics, widths[column] - padAcross);
        if (!texts[2 * column + 1].isEmpty()) {
            lines += WrapText(texts[2 * column + 1], metrics, widths[column] - padAcross);
        }
        most = std::max<std::size_t>(most, static_cast<std::size_t>(lines.size()));
        row.cells.push_back(std::move(lines));
    }
    row.height =
        static_cast<double>(most) * faces.plain.lineSpacing() + 2 * Dots(PadDown(table.look));
    if (table.look == TableLook::kSignatures && !header) {
        row.height = std::max(row.height, Dots(kSignatureRowPt));
    }
    return row;
}

MeasuredTable MeasureTable(const BlockTable& table, QPaintDevice& device, double width) {
    const CellFaces faces{QFontMetricsF(CellFace(table.look, false), &device),
                          QFontMetricsF(CellFace(table.look, true), &device)};
    // Each text turned into a QString once: the header row first, if any.
    std::vector<std::vector<QString>> texts;
    texts.reserve(table.rows.size() + 1);
    if (!table.titles.empty()) {
        std::vector<QString>& header = texts.emplace_back();
        for (const std::string& title : table.titles) {
            header.push_back(QStringFromUtf8(title));
            header.emplace_back();
        }
    }
    for (const std::vector<BlockCell>& cells : table.rows) {
        std::vector<QString>& row = texts.emplace_back();
        for (const BlockCell& cell : cells) {
            row.push_back(QStringFromUtf8(TableCellText(cell.first)));
            row.push_back(QStringFromUtf8(TableCellText(cell.second)));
        }
    }
    MeasuredTable measured;
    measured.look = table.look;
    measured.keyColumn = table.keyColumn;
    measured.hasHeader = !table.titles.empty();
    measured.widths = ColumnWidths(table, NeedsOf(table, texts, faces), width,
                                   2 * Dots(PadAcross(table.look)) + 1);
    measured.rows.reserve(table.rows.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const bool header = k == 0 && measured.hasHeader;
        MeasuredRow row = MeasureRow(table, texts[k], measured.widths, header, faces);
        if (header) {
            measured.header = std::move(row);
        } else {
            measured.rows.push_back(std::move(row));
        }
    }
    return measured;
}

}  // namespace

std::vector<MeasuredBlock> MeasureDocument(const ReportDocument& document, QPaintDevice& device,
                                           double width) {
    std::vector<MeasuredBlock> measured;
    measured.reserve(document.blocks.size());
    for (const ReportBlock& block : document.blocks) {
        MeasuredBlock& out = measured.emplace_back();
        out.kind = block.kind;
        out.newPage = block.newPage;
        if (block.kind == BlockKind::kTable) {
            out.table = MeasureTable(block.table, device, width);
            out.gapAfter = Dots(kTableAfterPt);
            continue;
        }
        const QFontMetricsF metrics(TextFace(block.kind), &device);
        out.lines = WrapText(QStringFromUtf8(TableCellText(block.text)), metrics, width);
        out.height = static_cast<double>(out.lines.size()) * metrics.lineSpacing();
        const bool heading =
            block.kind == BlockKind::kHeading || block.kind == BlockKind::kSubheading;
        out.gapBefore = heading ? Dots(kHeadingGapPt) : 0;
        out.gapAfter = heading || block.kind == BlockKind::kTitle ? Dots(kHeadingAfterPt)
                                                                  : Dots(kTableAfterPt);
    }
    return measured;
}

}  // namespace velmora::pdf
