#include "plan/csv_records.h"

#include <algorithm>
#include <cstdio>

namespace velmora {
namespace {

constexpr std::string_view kTooLong = "a field longer than 4096 bytes";
constexpr std::string_view kZeroByte = "a zero byte (not a text file)";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Pieces taken from a source at a time.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Enough for the longest first line that could still be a header: every
// field at its limit, every byte a doubled quote.
constexpr std::size_t kSeparatorLookahead = kMaxCsvFields * (2 * kMaxCsvFieldBytes + 3);

// Where the first byte that does not belong to a well-formed UTF-8 sequence
// sits: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::size_t> FirstNonUtf8(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        if (lead < 0x80) {
            ++k;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;  // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return k;
        }
        for (std::size_t n = 1; n < length; ++n) {
            if (k + n >= text.size()) {
                return k;
            }
            const auto next = static_cast<unsigned char>(text[k + n]);
            if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF)) {
                return k;
            }
        }
        k += length;
    }
    return std::nullopt;
}

std::string NotUtf8(unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return std::string("not UTF-8 text (byte ") + hex + "): save the plan as \"CSV UTF-8\"";
}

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

CsvRecordReader::CsvRecordReader(std::string_view text, std::optional<char> separator)
    : m_data(text), m_ended(true), m_separator(separator) {}

CsvRecordReader::CsvRecordReader(CsvSource& source, std::optional<char> separator)
    : m_source(&source), m_separator(separator) {}

bool CsvRecordReader::Fail(std::size_t line, std::string reason) {
    m_error = CsvError{line, std::move(reason)};
    m_pos = m_data.size();
    m_ended = true;
    return false;
}

// Reads ahead until `wanted` bytes wait unparsed or the source ends; a
// source's failure waits until the parser needs what is missing.
void CsvRecordReader::Load(std::size_t wanted) {
    while (m_data.size() - m_pos < wanted && !m_ended) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
        const std::size_t kept = m_buffer.size();
        m_buffer.resize(kept + kChunkBytes);
        const std::size_t read = m_source->Read(std::span(m_buffer).subspan(kept));
        m_buffer.resize(kept + read);
        m_data = m_buffer;
        if (read == 0) {
            m_ended = true;
            m_sourceFailure = m_source->failure();
        }
    }
}

// True when `wanted` bytes wait unparsed; false at the end of the text, with
// error() set when the source failed there.
bool CsvRecordReader::Fill(std::size_t wanted) {
    Load(wanted);
    if (m_data.size() - m_pos >= wanted) {
        return true;
    }
    if (m_sourceFailure && !m_error) {
        Fail(m_sourceFailure->line, m_sourceFailure->reason);
    }
    return false;
}

void CsvRecordReader::Start() {
    m_started = true;
    Load(kByteOrderMark.size());
    if (m_data.substr(m_pos).starts_with(kByteOrderMark)) {
        m_pos += kByteOrderMark.size();
    }
    if (!m_separator) {
        Load(kSeparatorLookahead);
        std::string_view ahead = m_data.substr(m_pos);
        const std::size_t firstText = ahead.find_first_not_of("\r\n");
        m_separator = DetectCsvSeparator(
            ahead.substr(firstText == std::string_view::npos ? ahead.size() : firstText));
    }
}

bool CsvRecordReader::CheckText(const std::string& field, std::size_t fieldLine) {
    const std::optional<std::size_t> bad = FirstNonUtf8(field);
    if (!bad) {
        return true;
    }
    const auto before = field.begin() + static_cast<std::ptrdiff_t>(*bad);
    const auto breaks = static_cast<std::size_t>(std::count(field.begin(), before, '\n'));
    return Fail(fieldLine + breaks, NotUtf8(static_cast<unsigned char>(field[*bad])));
}

// A fault found inside a field comes after any bad byte before it, which is
// reported first: a file in another encoding gets the hint, not a stray error.
bool CsvRecordReader::FailInField(const std::string& field, std::size_t fieldLine,
                                  std::string reason) {
    return CheckText(field, fieldLine) && Fail(m_line, std::move(reason));
}

// Takes the bytes waiting from here up to the first that `stops` names, or up
// to one past the field's limit: no byte at a time from the source, and never
// more than the limit held.
template <typename Stops>
void CsvRecordReader::TakePlain(std::string& field, Stops stops) {
    const std::size_t end = std::min(m_data.size(), m_pos + kMaxCsvFieldBytes + 1 - field.size());
    std::size_t stop = m_pos;
    while (stop < end && !stops(m_data[stop])) {
        ++stop;
    }
    field.append(m_data.substr(m_pos, stop - m_pos));
    m_pos = stop;
}

bool CsvRecordReader::ReadQuoted(std::string& field, std::size_t recordLine,
                                 std::size_t fieldLine) {
    ++m_pos;  // the opening quote
    const auto stops = [](char c) { return c == '"' || c == '\n' || c == '\0'; };
    while (true) {
        if (!Fill(1)) {
            return !m_error && CheckText(field, fieldLine) &&
                   Fail(recordLine, "a quoted field is not closed");
        }
        TakePlain(field, stops);
        if (field.size() > kMaxCsvFieldBytes) {
            return Fail(m_line, std::string(kTooLong));
        }
        if (m_pos == m_data.size()) {
            continue;
        }
        const char c = m_data[m_pos];
        if (c == '\0') {
            return FailInField(field, fieldLine, std::string(kZeroByte));
        }
        if (c == '\n') {
            ++m_line;
            field.push_back(c);
            ++m_pos;
        } else if (Fill(2) && m_data[m_pos + 1] == '"') {
            field.push_back('"');
            m_pos += 2;
        } else if (m_error) {
            return false;
        } else {
            ++m_pos;
            break;
        }
        if (field.size() > kMaxCsvFieldBytes) {
            return Fail(m_line, std::string(kTooLong));
        }
    }
    if (Fill(1)) {
        const char next = m_data[m_pos];
        if (next != *m_separator && next != '\n' && next != '\r') {
            return FailInField(field, fieldLine, "text after a closing quote");
        }
    }
    return !m_error && CheckText(field, fieldLine);
}

bool CsvRecordReader::ReadUnquoted(std::string& field) {
    const std::size_t fieldLine = m_line;
    const char separator = *m_separator;
    const auto stops = [separator](char c) {
        return c == separator || c == '\n' || c == '\r' || c == '"' || c == '\0';
    };
    while (Fill(1)) {
        TakePlain(field, stops);
        if (field.size() > kMaxCsvFieldBytes) {
            return Fail(m_line, std::string(kTooLong));
        }
        if (m_pos == m_data.size()) {
            continue;
        }
        const char c = m_data[m_pos];
        if (c == '"') {
            return FailInField(field, fieldLine, "a quote inside an unquoted field");
        }
        if (c == '\0') {
            return FailInField(field, fieldLine, std::string(kZeroByte));
        }
        break;
    }
    return !m_error && CheckText(field, fieldLine);
}

bool CsvRecordReader::Next(CsvRecord& record) {
    if (!m_started) {
        Start();
    }
    if (m_error || !Fill(1)) {
        return false;
    }
    record.line = m_line;
    record.fields.clear();
    while (true) {
        if (record.fields.size() == kMaxCsvFields) {
            return Fail(m_line, "more than 64 fields");
        }
        std::string& field = record.fields.emplace_back();
        const bool quoted = Fill(1) && m_data[m_pos] == '"';
        if (!(quoted ? ReadQuoted(field, record.line, m_line) : ReadUnquoted(field))) {
            return false;
        }
        if (!Fill(1)) {
            return !m_error;
        }
        const char c = m_data[m_pos];
        if (c == *m_separator) {
            ++m_pos;
            continue;
        }
        if (c == '\r') {
            if (!Fill(2) || m_data[m_pos + 1] != '\n') {
                return m_error ? false : Fail(m_line, "a carriage return without a line feed");
            }
            ++m_pos;
        }
        ++m_pos;  // the line feed
        ++m_line;
        return true;
    }
}

}  // namespace velmora
