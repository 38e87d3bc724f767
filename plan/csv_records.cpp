#include "plan/csv_records.h"

namespace velmora {
namespace {

constexpr std::string_view kTooLong = "a field longer than 4096 bytes";

}  // namespace

char DetectCsvSeparator(std::string_view text) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted && c == ',') {
            ++commas;
        } else if (!quoted && c == ';') {
            ++semicolons;
        }
    }
    return semicolons > commas ? ';' : ',';
}

CsvRecordReader::CsvRecordReader(std::string_view text, char separator)
    : m_text(text), m_separator(separator) {}

bool CsvRecordReader::Fail(std::size_t line, std::string reason) {
    m_error = CsvError{line, std::move(reason)};
    m_pos = m_text.size();
    return false;
}

bool CsvRecordReader::ReadQuoted(std::string& field, std::size_t recordLine) {
    ++m_pos;  // the opening quote
    while (true) {
        if (m_pos >= m_text.size()) {
            return Fail(recordLine, "a quoted field is not closed");
        }
        const char c = m_text[m_pos];
        if (c == '\0') {
            return Fail(m_line, "a zero byte (not a text file)");
        }
        if (c == '"') {
            if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                field.push_back('"');
                m_pos += 2;
            } else {
                ++m_pos;
                break;
            }
        } else {
            if (c == '\n') {
                ++m_line;
            }
            field.push_back(c);
            ++m_pos;
        }
        if (field.size() > kMaxCsvFieldBytes) {
            return Fail(m_line, std::string(kTooLong));
        }
    }
    if (m_pos < m_text.size()) {
        const char next = m_text[m_pos];
        if (next != m_separator && next != '\n' && next != '\r') {
            return Fail(m_line, "text after a closing quote");
        }
    }
    return true;
}

bool CsvRecordReader::ReadUnquoted(std::string& field) {
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c == m_separator || c == '\n' || c == '\r') {
            break;
        }
        if (c == '"') {
            return Fail(m_line, "a quote inside an unquoted field");
        }
        if (c == '\0') {
            return Fail(m_line, "a zero byte (not a text file)");
        }
        field.push_back(c);
        ++m_pos;
        if (field.size() > kMaxCsvFieldBytes) {
            return Fail(m_line, std::string(kTooLong));
        }
    }
    return true;
}

bool CsvRecordReader::Next(CsvRecord& record) {
    if (m_error || m_pos >= m_text.size()) {
        return false;
    }
    record.line = m_line;
    record.fields.clear();
    while (true) {
        if (record.fields.size() == kMaxCsvFields) {
            return Fail(m_line, "more than 64 fields");
        }
        std::string& field = record.fields.emplace_back();
        const bool read = m_pos < m_text.size() && m_text[m_pos] == '"'
                              ? ReadQuoted(field, record.line)
                              : ReadUnquoted(field);
        if (!read) {
            return false;
        }
        if (m_pos >= m_text.size()) {
            return true;
        }
        const char c = m_text[m_pos];
        if (c == m_separator) {
            ++m_pos;
            continue;
        }
        if (c == '\r') {
            if (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '\n') {
                return Fail(m_line, "a carriage return without a line feed");
            }
            ++m_pos;
        }
        ++m_pos;  // the line feed
        ++m_line;
        return true;
    }
}

}  // namespace velmora
