#include "plan/csv_records.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Hands out a text in pieces of a fixed size, as a pipe may; fails after
// `failAfter` bytes when set.
class PieceSource final : public CsvSource {
  public:
    PieceSource(std::string_view text, std::size_t piece,
                std::optional<std::size_t> failAfter = std::nullopt)
        : m_text(text), m_piece(piece), m_failAfter(failAfter) {}

    std::size_t Read(std::span<char> buffer) override {
        std::size_t end = std::min(m_text.size(), m_failAfter.value_or(m_text.size()));
        const std::size_t count = std::min({m_piece, buffer.size(), end - m_given});
        std::memcpy(buffer.data(), m_text.data() + m_given, count);
        m_given += count;
        return count;
    }
    std::optional<CsvError> failure() const override {
        if (m_failAfter && m_given == *m_failAfter) {
            return CsvError{0, "the pipe broke"};
        }
        return std::nullopt;
    }

  private:
    std::string_view m_text;
    std::size_t m_piece;
    std::optional<std::size_t> m_failAfter;
    std::size_t m_given = 0;
};

struct Reading {
    char separator = ',';
    std::vector<CsvRecord> records;
    std::optional<CsvError> error;
};

Reading ReadAll(CsvRecordReader& reader) {
    Reading reading;
    CsvRecord record;
    while (reader.Next(record)) {
        reading.records.push_back(record);
    }
    reading.separator = reader.separator();
    reading.error = reader.error();
    return reading;
}

// "2:a|b" for each record, "! 3: reason" for the error: a reading in one text
// that a failed expectation shows whole.
std::string Shown(const Reading& reading) {
    std::string text(1, reading.separator);
    for (const CsvRecord& record : reading.records) {
        text += " " + std::to_string(record.line) + ":";
        for (std::size_t k = 0; k < record.fields.size(); ++k) {
            text += (k == 0 ? "" : "|") + record.fields[k];
        }
    }
    if (reading.error) {
        text += " ! " + std::to_string(reading.error->line) + ": " + reading.error->reason;
    }
    return text;
}

struct PieceCase {
    const char* name;
    std::string text;
    std::string expected;  // Shown() of the reading
};

class CsvPieceCases : public testing::TestWithParam<PieceCase> {};

// Wherever the pieces of a pipe end (inside a doubled quote, between CR and
// LF, inside the byte-order mark or a UTF-8 sequence), the reading is the same.
TEST_P(CsvPieceCases, ReadsTheSameWhateverThePieces) {
    const PieceCase& c = GetParam();
    CsvRecordReader whole(c.text);
    EXPECT_EQ(Shown(ReadAll(whole)), c.expected);
    for (const std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
        // Detecting the separator reads the first line ahead; given, it does not.
        for (const std::optional<char> separator :
             {std::optional<char>(), std::optional(c.expected[0])}) {
            PieceSource source(c.text, piece);
            CsvRecordReader reader(source, separator);
            EXPECT_EQ(Shown(ReadAll(reader)), c.expected)
                << "pieces of " << piece << (separator ? ", separator given" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, CsvPieceCases,
    testing::Values(
        PieceCase{"doubled_quotes_and_crlf", "a,\"b\"\"c\"\"\",d\r\n\"\"\"\",\"x\r\ny\"\r\n",
                  ", 1:a|b\"c\"|d 2:\"|x\r\ny"},
        PieceCase{"bom_then_semicolons_after_blank_lines",
                  "\xEF\xBB\xBF\r\n\r\nmac;label\r\nAA;\"Gate 3; left, top\"\r\n",
                  "; 1: 2: 3:mac|label 4:AA|Gate 3; left, top"},
        PieceCase{"utf8_split_anywhere", "T\xC3\xBCr,\xE6\x9D\xB1\xE4\xBA\xAC,\xF0\x9F\x93\xB7\n",
                  ", 1:T\xC3\xBCr|\xE6\x9D\xB1\xE4\xBA\xAC|\xF0\x9F\x93\xB7"},
        PieceCase{"quote_at_the_very_end", "a,\"b\"", ", 1:a|b"},
        PieceCase{"error_after_records", "a\nb\n\"c\"d\n",
                  ", 1:a 2:b ! 3: text after a closing quote"},
        PieceCase{"bad_byte_on_the_line_it_sits", "a\n\"b\nc\xFF\"\n",
                  ", 1:a ! 3: not UTF-8 text (byte 0xFF): save the plan as \"CSV UTF-8\""}),
    [](const testing::TestParamInfo<PieceCase>& param) { return std::string(param.param.name); });

struct Utf8Case {
    const char* name;
    std::string field;
    std::string byte;  // the byte named in the error; empty when the field is valid
};

class CsvUtf8Cases : public testing::TestWithParam<Utf8Case> {};

TEST_P(CsvUtf8Cases, AcceptsWellFormedUtf8Only) {
    const Utf8Case& c = GetParam();
    const std::string text = "x,\"" + c.field + "\"\n";
    CsvRecordReader reader(text);
    const Reading reading = ReadAll(reader);
    if (c.byte.empty()) {
        ASSERT_FALSE(reading.error) << reading.error->reason;
        ASSERT_EQ(reading.records.size(), 1u);
        EXPECT_EQ(reading.records[0].fields.at(1), c.field);
    } else {
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(reading.error->line, 1u);
        EXPECT_EQ(reading.error->reason,
                  "not UTF-8 text (byte " + c.byte + "): save the plan as \"CSV UTF-8\"");
        EXPECT_TRUE(reading.records.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, CsvUtf8Cases,
    testing::Values(Utf8Case{"edges_of_each_length",
                             "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                             "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                             ""},
                    Utf8Case{"windows_1252_u_umlaut", "T\xFCr", "0xFC"},
                    Utf8Case{"lone_continuation", "a\x80", "0x80"},
                    Utf8Case{"overlong_two_bytes", "\xC0\xAF", "0xC0"},
                    Utf8Case{"overlong_three_bytes", "\xE0\x9F\xBF", "0xE0"},
                    Utf8Case{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", "0xF0"},
                    Utf8Case{"surrogate", "\xED\xA0\x80", "0xED"},
                    Utf8Case{"above_u10ffff", "\xF4\x90\x80\x80", "0xF4"},
                    Utf8Case{"no_such_lead", "\xF5\x80\x80\x80", "0xF5"},
                    Utf8Case{"cut_short_by_the_field_end", "ok \xE2\x82", "0xE2"},
                    Utf8Case{"cut_short_by_ascii", "\xE2\x82z", "0xE2"}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// A source that breaks off in the middle of a record fails the reading with
// its own reason; the cut record is not handed out as if it were whole.
TEST(CsvRecordReader, ASourceFailureEndsTheReadingWithItsReason) {
    const std::string text = "mac,label\nAA,\"Gate\nthree\"\nBB,x\n";
    for (const std::size_t cut : {12u, 18u, 27u}) {
        PieceSource source(text, 4, cut);
        CsvRecordReader reader(source);
        const Reading reading = ReadAll(reader);
        ASSERT_TRUE(reading.error) << "cut at " << cut;
        EXPECT_EQ(reading.error->line, 0u);
        EXPECT_EQ(reading.error->reason, "the pipe broke");
        EXPECT_EQ(reading.records.size(), cut < 27 ? 1u : 2u) << Shown(reading);
    }
}

}  // namespace
}  // namespace velmora
