#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_document.h"
#include "report/report_html.h"

namespace velmora {

// Writes the report's HTML in either shape: the printed one says in attributes
// what the standalone file's style sheet says, as QTextDocument reads no classes.
class HtmlWriter final {
  public:
    explicit HtmlWriter(ReportHtmlKind kind) : m_kind(kind) {}

    bool printed() const { return m_kind == ReportHtmlKind::kPrinted; }
    HtmlWriter& operator<<(std::string_view raw) {
        m_text += raw;
        return *this;
    }
    HtmlWriter& Text(std::string_view text) {
        m_text += HtmlText(text);
        return *this;
    }
    void Heading(std::string_view text, bool newPage = false);
    // A row's first cell, naming what the row holds.
    HtmlWriter& HeaderCell(std::string_view name);
    // A table whose header row the pages repeat.
    // `whole` names the columns whose texts never wrap (addresses, times).
    void ListStart(const std::vector<std::string>& titles, const std::vector<bool>& whole);
    void ListEnd() { *this << "</tbody></table>\n"; }
    // Two texts in a cell, one a line, where the second is not empty.
    void RowWithPairs(const std::vector<BlockCell>& cells);
    std::string Take() { return std::move(m_text); }

  private:
    void CellStart(std::size_t column);

    ReportHtmlKind m_kind;
    std::string m_text;
    std::vector<bool> m_whole;
};

}  // namespace velmora
