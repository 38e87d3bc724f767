#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Limits that keep a reader of outside files bounded in memory and time.
inline constexpr std::size_t kMaxCsvFieldBytes = 4096;
inline constexpr std::size_t kMaxCsvFields = 64;

struct CsvRecord {
    std::size_t line = 0;  // physical line where the record starts, from 1
    std::vector<std::string> fields;
};

struct CsvError {
    std::size_t line = 0;
    std::string reason;
};

// "," unless the first line has more ";" than "," outside quotes, as
// spreadsheets in many locales write it.
char DetectCsvSeparator(std::string_view text);

// Reads RFC 4180 records one at a time: quoted fields with "" for a quote,
// separators and line breaks inside quotes, CRLF or LF. Stops for good at the
// first malformed record.
class CsvRecordReader final {
  public:
    CsvRecordReader(std::string_view text, char separator);

    // False at the end of the text, or when the record is malformed (then
    // error() says where and why).
    bool Next(CsvRecord& record);
    const std::optional<CsvError>& error() const { return m_error; }

  private:
    bool Fail(std::size_t line, std::string reason);
    bool ReadQuoted(std::string& field, std::size_t recordLine);
    bool ReadUnquoted(std::string& field);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    char m_separator;
    std::optional<CsvError> m_error;
};

}  // namespace velmora
