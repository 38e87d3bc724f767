#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>

namespace velmora {

struct Report;

enum class ReportPaper { kA4, kLetter };

// "a4" or "letter", as --paper takes them.
std::optional<ReportPaper> ParseReportPaper(std::string_view text);

// The paper of the PC's custom: Letter in the Americas' territories that use
// it (the United States, Canada, Mexico, ...) and the Philippines, A4 elsewhere.
ReportPaper ReportPaperOfLocale(const QLocale& locale);

// A path ending in ".html" or ".htm" (any case) gets the standalone HTML file;
// every other path the PDF.
bool IsHtmlReportPath(const QString& path);

struct ReportWritten {
    std::optional<std::string> error;  // "cannot write PATH: REASON"
    int pages = 0;                     // the PDF's; 0 for HTML
    bool html = false;
};

// Writes the report beside the path and renames it over only once whole, so a
// failure or a stop leaves no half-written file and an older report stays as
// it was. `stillWanted`, asked just before the rename, can call it off (a
// signal came); the result then carries no error and writes nothing.
ReportWritten WriteReportFile(const Report& report, const QString& path, ReportPaper paper,
                              const std::function<bool()>& stillWanted = {});

}  // namespace velmora
