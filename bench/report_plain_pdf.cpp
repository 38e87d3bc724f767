#include "report_plain_pdf.h"

#include <algorithm>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace {

using Row = std::vector<QString>;
struct Table {
    QString heading;
    Row header;
    std::vector<Row> rows;
};

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<Table> TablesOf(const velmora::Report& report) {
    std::vector<Table> tables;
    Table first{QStringLiteral("Counts"), {QStringLiteral("Name"), QStringLiteral("Value")}, {}};
    first.rows.push_back({QStringLiteral("Site"), Q(report.facts.site)});
    first.rows.push_back({QStringLiteral("Cameras"), QString::number(report.counts.cameras)});
    first.rows.push_back({QStringLiteral("Changes"), QString::number(report.counts.changes)});
    tables.push_back(first);
    Table cameras{QStringLiteral("Cameras"),
                  {QStringLiteral("Label"), QStringLiteral("MAC"), QStringLiteral("IP"),
                   QStringLiteral("Net mask"), QStringLiteral("Gateway"), QStringLiteral("DNS"),
                   QStringLiteral("DHCP"), QStringLiteral("Firmware"), QStringLiteral("Run time"),
                   QStringLiteral("Flags"), QStringLiteral("Last change")},
                  {}};
    for (const velmora::ReportRow& row : report.rows) {
        cameras.rows.push_back({Q(row.label), Q(row.mac), Q(row.ip), Q(row.netMask), Q(row.gateway),
                                Q(row.dns1) + QLatin1Char('\n') + Q(row.dns2), Q(row.dhcp),
                                Q(row.firmware), Q(row.runTime), Q(row.flags),
                                Q(row.lastChange) + QLatin1Char('\n') + Q(row.lastOutcome)});
    }
    tables.push_back(std::move(cameras));
    Table journal{QStringLiteral("Journal"),
                  {QStringLiteral("Time (UTC)"), QStringLiteral("Camera"), QStringLiteral("Change"),
                   QStringLiteral("Outcome")},
                  {}};
    for (const velmora::ReportChange& change : report.changes) {
        journal.rows.push_back({Q(change.time), Q(change.label) + QLatin1Char('\n') + Q(change.mac),
                                Q(change.command) + QLatin1Char('\n') + Q(change.asked),
                                Q(change.outcome) + QStringLiteral(": ") + Q(change.detail)});
    }
    tables.push_back(std::move(journal));
    return tables;
}

}  // namespace

int WritePlainPdf(const velmora::Report& report, QPageSize::PageSizeId paper, QIODevice& out) {
    QPdfWriter writer(&out);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(paper));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
    writer.addFileAttachment(QStringLiteral("journal.jsonl"),
                             QByteArray::fromStdString(report.journalJsonl));
    writer.addFileAttachment(QStringLiteral("cameras.csv"),
                             QByteArray::fromStdString(report.camerasCsv));
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPointSizeF(7);
    QFont band(QStringLiteral("DejaVu Sans"));
    band.setPointSizeF(7.5);
    const QFontMetricsF metrics(font, &writer);
    const QRectF page(QPointF(0, 0), writer.pageLayout().paintRectPixels(600).size());
    const double top = 200;
    const double bottom = page.height() - 200;
    const std::vector<Table> tables = TablesOf(report);

    // Where each row goes: (page, table, row, y, height); row -1 the header.
    struct Placed {
        int page;
        std::size_t table;
        int row;
        double y;
        double height;
    };
    std::vector<Placed> placed;
    std::vector<std::vector<double>> widths;
    int pageIndex = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        std::vector<double> width(table.header.size(), 0);
        for (const Row& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                width[c] = std::max(width[c], metrics.horizontalAdvance(row[c]) + 60);
            }
        }
        double sum = 0;
        for (const double w : width) {
            sum += w;
        }
        for (double& w : width) {
            w *= page.width() / std::max(sum, 1.0);
        }
        widths.push_back(width);
        const auto height = [&](const Row& row) {
            double most = 0;
            for (std::size_t c = 0; c < row.size(); ++c) {
                most = std::max(
                    most,
                    metrics.boundingRect(QRectF(0, 0, width[c] - 40, 1e6), Qt::TextWordWrap, row[c])
                        .height());
            }
            return most + 30;
        };
        const double headerHeight = height(table.header);
        if (t > 0) {
            ++pageIndex;
        }
        double y = top + 150;
        placed.push_back({pageIndex, t, -1, y, headerHeight});
        y += headerHeight;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const double h = height(table.rows[r]);
            if (y + h > bottom) {
                ++pageIndex;
                y = top;
                placed.push_back({pageIndex, t, -1, y, headerHeight});
                y += headerHeight;
            }
            placed.push_back({pageIndex, t, static_cast<int>(r), y, h});
            y += h;
        }
    }
    const int pages = pageIndex + 1;
    QPainter painter(&writer);
    int current = -1;
    for (const Placed& piece : placed) {
        while (current < piece.page) {
            if (current >= 0) {
                writer.newPage();
            }
            ++current;
            painter.setFont(band);
            painter.drawText(QRectF(0, 0, page.width(), 150), Qt::AlignLeft, Q(report.facts.site));
            painter.drawText(QRectF(0, page.height() - 150, page.width(), 150), Qt::AlignHCenter,
                             QStringLiteral("page %1 of %2").arg(current + 1).arg(pages));
            painter.setFont(font);
        }
        const Table& table = tables[piece.table];
        const Row& row =
            piece.row < 0 ? table.header : table.rows[static_cast<std::size_t>(piece.row)];
        double x = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const QRectF cell(x, piece.y, widths[piece.table][c], piece.height);
            if (piece.row < 0) {
                painter.fillRect(cell, QColor(0xe4, 0xe4, 0xe4));
            }
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(20, 15, -20, -15), Qt::TextWordWrap, row[c]);
            x += cell.width();
        }
    }
    painter.end();
    return pages;
}
