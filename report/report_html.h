#pragma once

#include <string>
#include <string_view>

#include "report/report_document.h"

namespace velmora {

struct Report;

// The two shapes of one report: what QTextDocument lays out into the PDF (its
// HTML subset; the pages' header and footer are drawn around it), and one
// standalone HTML5 file that a browser shows and prints, with nothing outside it.
enum class ReportHtmlKind { kPrinted, kStandalone };

// Every text from outside (labels, versions, details, the site's name) is
// escaped: no camera or plan can put markup, a script or a link in the report.
// `paper` names the page size of the standalone file's print style ("A4", "letter").
std::string ReportHtml(const Report& report, ReportHtmlKind kind, std::string_view paper = "A4");

// The text as one escaped cell: control characters written as escapes and
// bytes that are not UTF-8 replaced (TableCellText), then & < > " ' as entities.
std::string HtmlText(std::string_view text);

}  // namespace velmora
