#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

// line 0: the text as a whole (it could not be read on), not one of its lines.
struct CsvError {
    std::size_t line = 0;
    std::string reason;
};

// Where a reader's bytes come from, a piece at a time, so that a file or a
// pipe is never held whole.
class CsvSource {
  public:
    virtual ~CsvSource() = default;
    // Up to buffer.size() more bytes; 0 at the end of the text, or when it
    // cannot be read on (then failure() says why).
    virtual std::size_t Read(std::span<char> buffer) = 0;
    virtual std::optional<CsvError> failure() const = 0;
};

// "," unless the first line has more ";" than "," outside quotes, as
// spreadsheets in many locales write it.
char DetectCsvSeparator(std::string_view text);

// Reads RFC 4180 records of UTF-8 text one at a time: quoted fields with ""
// for a quote, separators and line breaks inside quotes, CRLF or LF, a
// leading byte-order mark skipped. Without a separator given, the first line
// that is not empty decides it (DetectCsvSeparator). Stops for good at the
// first malformed record, at the first byte that is not UTF-8, or when the
// source fails.
class CsvRecordReader final {
  public:
    explicit CsvRecordReader(std::string_view text, std::optional<char> separator = std::nullopt);
    explicit CsvRecordReader(CsvSource& source, std::optional<char> separator = std::nullopt);

    // False at the end of the text, or on a failure (then error() says where
    // and why).
    bool Next(CsvRecord& record);
    const std::optional<CsvError>& error() const { return m_error; }
    // The separator in use; ',' until a record is read when it is detected.
    char separator() const { return m_separator.value_or(','); }

  private:
    bool Fail(std::size_t line, std::string reason);
    void Start();
    void Load(std::size_t wanted);
    bool Fill(std::size_t wanted);
    template <typename Stops>
    void TakePlain(std::string& field, Stops stops);
    bool FailInField(const std::string& field, std::size_t fieldLine, std::string reason);
    bool ReadQuoted(std::string& field, std::size_t recordLine, std::size_t fieldLine);
    bool ReadUnquoted(std::string& field);
    bool CheckText(const std::string& field, std::size_t fieldLine);

    CsvSource* m_source = nullptr;
    std::string m_buffer;     // what was read from the source and not yet parsed
    std::string_view m_data;  // the whole text, or m_buffer
    std::size_t m_pos = 0;
    bool m_ended = false;  // the source has nothing more
    std::optional<CsvError> m_sourceFailure;
    bool m_started = false;
    std::size_t m_line = 1;
    std::optional<char> m_separator;
    std::optional<CsvError> m_error;
};

}  // namespace velmora
