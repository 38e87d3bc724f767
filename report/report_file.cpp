#include "report/report_file.h"

#include <QSaveFile>

#include "report/report_content.h"
#include "report/report_html.h"
#include "report/report_pdf.h"

namespace velmora {

std::optional<ReportPaper> ParseReportPaper(std::string_view text) {
    if (text == "a4") {
        return ReportPaper::kA4;
    }
    if (text == "letter") {
        return ReportPaper::kLetter;
    }
    return std::nullopt;
}

ReportPaper ReportPaperOfLocale(const QLocale& locale) {
    // The territories whose custom is Letter, as the Unicode locale data lists them.
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates, QLocale::PuertoRico, QLocale::Canada,    QLocale::Mexico,
        QLocale::Belize,       QLocale::Chile,      QLocale::Colombia,  QLocale::CostaRica,
        QLocale::ElSalvador,   QLocale::Guatemala,  QLocale::Nicaragua, QLocale::Panama,
        QLocale::Venezuela,    QLocale::Philippines};
    const QLocale::Territory territory = locale.territory();
    for (const QLocale::Territory letter : kLetter) {
        if (territory == letter) {
            return ReportPaper::kLetter;
        }
    }
    return ReportPaper::kA4;
}

bool IsHtmlReportPath(const QString& path) {
    return path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
}

ReportWritten WriteReportFile(const Report& report, const QString& path, ReportPaper paper,
                              const std::function<bool()>& stillWanted) {
    ReportWritten written;
    written.html = IsHtmlReportPath(path);
    const auto failed = [&path, &written](const QString& reason) {
        written.error = "cannot write " + path.toStdString() + ": " + reason.toStdString();
        return written;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(file.errorString());
    }
    if (written.html) {
        const std::string html = ReportHtml(report, ReportHtmlKind::kStandalone,
                                            paper == ReportPaper::kLetter ? "letter" : "A4");
        if (file.write(html.data(), static_cast<qint64>(html.size())) !=
            static_cast<qint64>(html.size())) {
            return failed(file.errorString());
        }
    } else {
        written.pages = WriteReportPdf(
            report, paper == ReportPaper::kLetter ? QPageSize::Letter : QPageSize::A4, file);
    }
    if (stillWanted && !stillWanted()) {
        file.cancelWriting();
        written.pages = 0;
        return written;
    }
    if (!file.commit()) {
        return failed(file.errorString());
    }
    return written;
}

}  // namespace velmora
