#include "plan/csv_writer.h"

#include "cameras/display_width.h"

namespace velmora {
namespace {

// What a spreadsheet may take for the start of a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// ASCII digits only, whatever the locale.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of digits; true when there was one.
bool SkipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at > start;
}

// A signed decimal number, "-5", "+3.2", "-.5" or "-1e3": a spreadsheet reads
// it as the number, no formula runs.
bool IsSignedNumber(std::string_view text) {
    std::size_t at = 1;  // past the sign
    bool digits = SkipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = SkipDigits(text, at) || digits;
    }
    if (!digits) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!SkipDigits(text, at)) {
            return false;
        }
    }
    return at == text.size();
}

bool StartsFormula(std::string_view text) {
    return !text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos;
}

// A text of 's before a formula start: the guard's own character is guarded
// too, so that read back exactly one ' comes off.
bool QuotesBeforeFormula(std::string_view text) {
    const std::size_t after = text.find_first_not_of('\'');
    return text.starts_with('\'') && after != std::string_view::npos &&
           StartsFormula(text.substr(after));
}

bool NeedsGuard(std::string_view text) {
    if (text.starts_with('+') || text.starts_with('-')) {
        return !IsSignedNumber(text);
    }
    return StartsFormula(text) || QuotesBeforeFormula(text);
}

}  // namespace

std::string CsvCell(std::string_view text) {
    std::string cell = ReplaceControls(text, "\r\n");
    if (NeedsGuard(cell)) {
        cell.insert(0, 1, '\'');
    }
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    quoted.reserve(cell.size() + 2);
    for (const char c : cell) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string_view WithoutCsvGuard(std::string_view cell) {
    return QuotesBeforeFormula(cell) ? cell.substr(1) : cell;
}

void CsvWriter::Cell(std::string_view text) {
    if (m_rowStarted) {
        m_text += ',';
    }
    m_text += CsvCell(text);
    m_rowStarted = true;
}

void CsvWriter::EndRow() {
    m_text += m_lineEnd == CsvLineEnd::kCrLf ? "\r\n" : "\n";
    m_rowStarted = false;
}

void CsvWriter::Row(std::span<const std::string> cells) {
    for (const std::string& cell : cells) {
        Cell(cell);
    }
    EndRow();
}

void CsvWriter::Row(std::span<const std::string_view> cells) {
    for (const std::string_view cell : cells) {
        Cell(cell);
    }
    EndRow();
}

}  // namespace velmora
