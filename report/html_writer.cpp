#include "report/html_writer.h"

#include "cameras/display_width.h"

namespace velmora {

void HtmlWriter::Heading(std::string_view text, bool newPage) {
    if (!newPage) {
        *this << "<h2>";
    } else if (printed()) {
        *this << "<h2 style=\"page-break-before: always\">";
    } else {
        *this << "<h2 class=\"break\">";
    }
    Text(text) << "</h2>\n";
}

HtmlWriter& HtmlWriter::HeaderCell(std::string_view name) {
    *this << (printed() ? "<tr><th align=\"left\">" : "<tr><th>");
    return Text(name) << "</th>";
}

void HtmlWriter::ListStart(const std::vector<std::string>& titles, const std::vector<bool>& whole) {
    m_whole = whole;
    if (printed()) {
        *this << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                 "style=\"font-family: 'DejaVu Sans Condensed'; font-size: 7pt; "
                 "border-collapse: collapse\">";
    } else {
        *this << "<table class=\"list\">";
    }
    *this << "<thead><tr>";
    for (const std::string& title : titles) {
        *this << (printed() ? "<th bgcolor=\"#e4e4e4\">" : "<th>");
        Text(title) << "</th>";
    }
    *this << "</tr></thead>\n<tbody>\n";
}

void HtmlWriter::RowWithPairs(const std::vector<BlockCell>& cells) {
    *this << "<tr>";
    std::size_t column = 0;
    for (const BlockCell& cell : cells) {
        CellStart(column++);
        Text(cell.first);
        if (!cell.second.empty()) {
            *this << "<br>";
            Text(cell.second);
        }
        *this << "</td>";
    }
    *this << "</tr>\n";
}

void HtmlWriter::CellStart(std::size_t column) {
    if (column >= m_whole.size() || !m_whole[column]) {
        *this << "<td>";
    } else {
        *this << (printed() ? "<td style=\"white-space: nowrap\">" : "<td class=\"whole\">");
    }
}

std::string HtmlText(std::string_view text) {
    const std::string cell = TableCellText(text);
    std::string escaped;
    escaped.reserve(cell.size());
    for (const char c : cell) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace velmora
