#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmora {

// How rows end: CRLF in the files handed on (the plan export, the report's
// cameras.csv), LF on the command line's stdout like its other documents.
enum class CsvLineEnd { kCrLf, kLf };

// One cell as every CSV of Velmora writes it:
// - each byte that is not UTF-8 and each control character but CR and LF
//   (TAB among them) becomes U+FFFD: visible, where a space would pass for
//   the camera's own text; CR and LF stay, quoted, as CsvRecordReader reads
//   them back byte for byte;
// - a text that a spreadsheet would run as a formula (it begins with =, +,
//   -, @, TAB or CR and is not a number such as "-5" or "+3.2e1") gets a
//   leading ', and so does a text that already begins with ' before such a
//   character, so that WithoutCsvGuard gives back exactly what was written;
// - a cell with a comma, a double quote, CR or LF is quoted, its quotes
//   doubled (RFC 4180).
std::string CsvCell(std::string_view text);

// The text of a cell read back: one leading ' taken off when what follows the
// leading 's begins with a character CsvCell guards. A spreadsheet's user
// means the same when typing it.
std::string_view WithoutCsvGuard(std::string_view cell);

// Rows of cells, separated by commas.
class CsvWriter final {
  public:
    explicit CsvWriter(CsvLineEnd lineEnd) : m_lineEnd(lineEnd) {}

    void Cell(std::string_view text);
    void EndRow();
    void Row(std::span<const std::string> cells);
    void Row(std::span<const std::string_view> cells);

    const std::string& text() const { return m_text; }
    std::string Take() { return std::move(m_text); }

  private:
    CsvLineEnd m_lineEnd;
    std::string m_text;
    bool m_rowStarted = false;
};

}  // namespace velmora
