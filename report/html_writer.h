#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    void ListStart(std::initializer_list<std::string_view> titles, std::vector<bool> whole = {},
                   std::vector<int> widths = {});
    void ListEnd() { *this << "</tbody></table>\n"; }
    void Row(std::initializer_list<std::string_view> cells);
    // Two texts in one cell, one a line.
    void RowWithPairs(std::initializer_list<std::pair<std::string_view, std::string_view>> cells);
    std::string Take() { return std::move(m_text); }

  private:
    void CellStart(std::size_t column);

    ReportHtmlKind m_kind;
    std::string m_text;
    std::vector<bool> m_whole;
};

}  // namespace velmora
