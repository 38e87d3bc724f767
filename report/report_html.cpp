#include "report/report_html.h"

#include <vector>

#include "report/html_writer.h"
#include "report/report_content.h"

namespace velmora {
namespace {

// The look of the standalone file; the printed one carries the same in attributes,
// which QTextDocument reads.
constexpr std::string_view kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;font-size:9pt;color:#000;background:#fff}"
    "h1{font-size:16pt}h2{font-size:12pt;margin-top:14pt}"
    "table{border-collapse:collapse;margin-bottom:6pt}"
    "th,td{border:1px solid #777;padding:1pt 3pt;text-align:left;vertical-align:top}"
    "th{background:#e4e4e4}"
    "table.list{font-family:'DejaVu Sans Condensed','DejaVu Sans',sans-serif;font-size:7pt;"
    "width:100%}"
    "thead{display:table-header-group}tr{page-break-inside:avoid}"
    "table.facts th,table.facts td{border:none}"
    "table.signatures td{height:28pt;width:25%}"
    "h2.break{page-break-before:always}td.whole{white-space:nowrap}";

// A table of named rows: the facts, the counts, the signatures.
void KeyTable(HtmlWriter& html, const BlockTable& table) {
    switch (table.look) {
        case TableLook::kFacts:
            html << (html.printed() ? "<table cellpadding=\"2\">" : "<table class=\"facts\">");
            break;
        case TableLook::kKeyValue:
            html << (html.printed() ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                    : "<table>");
            break;
        default:
            html << (html.printed() ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" "
                                      "width=\"100%\">"
                                    : "<table class=\"signatures\" style=\"width:100%\">");
    }
    html << "\n";
    if (!table.titles.empty()) {
        html << "<tr>";
        for (const std::string& title : table.titles) {
            html << "<th>";
            html.Text(title) << "</th>";
        }
        html << "</tr>\n";
    }
    for (const std::vector<BlockCell>& row : table.rows) {
        html.HeaderCell(row.front().first);
        for (std::size_t column = 1; column < row.size(); ++column) {
            if (table.look == TableLook::kSignatures) {
                // Room to sign in.
                html << (html.printed() ? "<td><br><br></td>" : "<td></td>");
                continue;
            }
            html << "<td>";
            html.Text(row[column].first) << "</td>";
        }
        html << "</tr>\n";
    }
    html << "</table>\n";
}

void ListTable(HtmlWriter& html, const BlockTable& table) {
    html.ListStart(table.titles, table.whole);
    for (const std::vector<BlockCell>& row : table.rows) {
        html.RowWithPairs(row);
    }
    html.ListEnd();
}

void Block(HtmlWriter& html, const ReportBlock& block) {
    switch (block.kind) {
        case BlockKind::kTitle:
            html << "<h1>";
            html.Text(block.text) << "</h1>\n";
            break;
        case BlockKind::kHeading:
            html.Heading(block.text, block.newPage);
            break;
        case BlockKind::kSubheading:
            html << "<h3>";
            html.Text(block.text) << "</h3>\n";
            break;
        case BlockKind::kParagraph:
            html << "<p>";
            html.Text(block.text) << "</p>\n";
            break;
        case BlockKind::kTable:
            if (block.table.look == TableLook::kList) {
                ListTable(html, block.table);
            } else {
                KeyTable(html, block.table);
            }
            break;
    }
}

}  // namespace

std::string ReportHtml(const Report& report, ReportHtmlKind kind, std::string_view paper) {
    const ReportDocument document = BuildReportDocument(report);
    HtmlWriter html(kind);
    if (html.printed()) {
        html << "<html><head><meta charset=\"utf-8\"><title>";
        html.Text(document.title)
            << "</title></head>\n<body style=\"font-family: 'DejaVu Sans'; font-size: 9pt\">\n";
    } else {
        html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
        html.Text(document.title) << "</title>\n<style>" << kStyle
                                  << "@page{size:" << (paper == "letter" ? "letter" : "A4")
                                  << " landscape;margin:12mm}</style>\n</head>\n<body>\n";
    }
    for (const ReportBlock& block : document.blocks) {
        Block(html, block);
    }
    html << "</body>\n</html>\n";
    return html.Take();
}

}  // namespace velmora
