#include "report/report_pdf.h"

#include <QPainter>
#include <QPdfWriter>

#include "protocol/qt_text.h"
#include "report/report_content.h"
#include "report/report_document.h"
#include "report/report_pdf_draw.h"
#include "report/report_pdf_look.h"
#include "report/report_pdf_measure.h"
#include "report/report_pdf_paginate.h"

namespace velmora {

int WriteReportPdf(const Report& report, QPageSize::PageSizeId paper, QIODevice& out) {
    QPdfWriter writer(&out);
    writer.setResolution(pdf::kResolution);
    writer.setPageSize(QPageSize(paper));
    // Eleven columns of addresses fit whole across, not down.
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
    const ReportDocument document = BuildReportDocument(report);
    const QString title = QStringFromUtf8(document.title);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velmora ") + QStringFromUtf8(report.facts.version));
    writer.addFileAttachment(QString::fromLatin1(kJournalAttachment),
                             QByteArray::fromStdString(report.journalJsonl),
                             QStringLiteral("application/x-ndjson"));
    writer.addFileAttachment(QString::fromLatin1(kCamerasAttachment),
                             QByteArray::fromStdString(report.camerasCsv),
                             QStringLiteral("text/csv"));

    // Measured for the writer itself, so that the text measures as it is drawn.
    const QRectF page(QPointF(0, 0), writer.pageLayout().paintRectPixels(pdf::kResolution).size());
    const std::vector<pdf::MeasuredBlock> blocks =
        pdf::MeasureDocument(document, writer, page.width());
    const std::vector<pdf::PagePieces> pages =
        pdf::Paginate(blocks, page.height() - 2 * pdf::Dots(pdf::kBandPt));

    const pdf::PageBands bands{title, QStringFromUtf8(report.facts.date),
                               static_cast<int>(pages.size())};
    QPainter painter(&writer);
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index > 0) {
            writer.newPage();
        }
        pdf::DrawPage(painter, page, bands, static_cast<int>(index) + 1, blocks, pages[index]);
    }
    painter.end();
    return bands.count;
}

}  // namespace velmora
