#include "report/report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "protocol/qt_text.h"
#include "report/report_content.h"
#include "report/report_html.h"

namespace velmora {
namespace {

constexpr int kResolution = 600;  // dots per inch: fine enough for hairlines, few coordinates
constexpr double kBandMm = 9.0;   // header and footer, inside the page margins

double MmToDots(double mm) {
    return mm / 25.4 * kResolution;
}

QFont BandFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(7.5);
    return font;
}

void DrawBands(QPainter& painter, const QRectF& page, const QString& left, const QString& right,
               int number, int count) {
    const double band = MmToDots(kBandMm);
    painter.setFont(BandFont());
    const QRectF header(page.left(), page.top(), page.width(), band * 0.7);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, left);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, right);
    painter.drawLine(QPointF(page.left(), header.bottom()), QPointF(page.right(), header.bottom()));
    const QRectF footer(page.left(), page.bottom() - band * 0.7, page.width(), band * 0.7);
    painter.drawLine(QPointF(page.left(), footer.top()), QPointF(page.right(), footer.top()));
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("page %1 of %2").arg(number).arg(count));
}

}  // namespace

int WriteReportPdf(const Report& report, QPageSize::PageSizeId paper, QIODevice& out) {
    QPdfWriter writer(&out);
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(paper));
    // Eleven columns of addresses fit whole across, not down.
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
    const QString title = QStringFromUtf8(ReportTitle(report));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velmora ") + QStringFromUtf8(report.facts.version));
    writer.addFileAttachment(QString::fromLatin1(kJournalAttachment),
                             QByteArray::fromStdString(report.journalJsonl),
                             QStringLiteral("application/x-ndjson"));
    writer.addFileAttachment(QString::fromLatin1(kCamerasAttachment),
                             QByteArray::fromStdString(report.camerasCsv),
                             QStringLiteral("text/csv"));

    // Laid out for the writer itself, so that the text measures as it is drawn.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(QStringFromUtf8(ReportHtml(report, ReportHtmlKind::kPrinted)));

    const QRectF page(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
    const double band = MmToDots(kBandMm);
    const QSizeF body(page.width(), page.height() - 2 * band);
    document.setPageSize(body);
    const int count = document.pageCount();

    const QString left = title;
    const QString right = QStringFromUtf8(report.facts.date);
    QPainter painter(&writer);
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            writer.newPage();
        }
        DrawBands(painter, page, left, right, index + 1, count);
        painter.save();
        const QRectF shown(0, index * body.height(), body.width(), body.height());
        painter.translate(0, band - shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return count;
}

}  // namespace velmora
