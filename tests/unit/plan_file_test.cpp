#include "plan/plan_file.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/unique_fd.h"

namespace velmora {
namespace {

// A reading in one text, so that a failed expectation shows it whole:
// "2: mac=AA label=x" for each row with its non-empty fields, then
// "error 1: ..." and "warning 1: ...", or only "failure 3: ...".
std::string Shown(const PlanReadResult& result) {
    const auto line = [](const char* kind, const PlanIssue& issue) {
        return std::string(kind) + " " + std::to_string(issue.line) + ": " + issue.text + "\n";
    };
    if (result.failure) {
        return line("failure", *result.failure);
    }
    std::string text;
    for (const PlanRow& row : result.plan.rows) {
        text += std::to_string(row.line) + ":";
        for (const PlanField field : kPlanFields) {
            if (!row.field(field).empty()) {
                text +=
                    " " + std::string(PlanFieldName(field)) + "=" + std::string(row.field(field));
            }
        }
        text += "\n";
    }
    for (const PlanIssue& error : result.plan.unknownColumns) {
        text += line("error", error);
    }
    for (const PlanIssue& warning : result.plan.warnings) {
        text += line("warning", warning);
    }
    return text;
}

struct SheetCase {
    const char* name;
    std::string text;
    std::string expected;  // Shown() of the reading
};

class PlanSheetCases : public testing::TestWithParam<SheetCase> {};

TEST_P(PlanSheetCases, ReadsAsTheSpreadsheetMeantIt) {
    const SheetCase& c = GetParam();
    EXPECT_EQ(Shown(ReadPlan(c.text)), c.expected);
}

// Plans as spreadsheet programs write them. Excel's "CSV UTF-8": a byte-order
// mark, CRLF, "," or ";" as the locale wants. Python's csv module (Excel
// dialect): CRLF after each row but a quoted line break kept as written, ""
// alone for a row of one empty cell. Gnumeric's ssconvert: LF, quotes only
// where needed. A note beside the table gives every row trailing empty cells.
INSTANTIATE_TEST_SUITE_P(
    Spreadsheets, PlanSheetCases,
    testing::Values(
        SheetCase{"excel_utf8_comma",
                  "\xEF\xBB\xBFmac,label,ip\r\n"
                  "AA:BB:CC:00:00:01,\"T\xC3\xBCr, Halle \"\"3\"\"\",10.0.0.1\r\n"
                  "AA:BB:CC:00:00:02,\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x93\xB7,10.0.0.2\r\n",
                  "2: mac=AA:BB:CC:00:00:01 label=T\xC3\xBCr, Halle \"3\" ip=10.0.0.1\n"
                  "3: mac=AA:BB:CC:00:00:02 label=\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x93\xB7 "
                  "ip=10.0.0.2\n"},
        SheetCase{"excel_utf8_semicolon_with_a_note_column",
                  "\xEF\xBB\xBFmac;label;ip;dhcp;;\r\n"
                  "AA:BB:CC:00:00:01;\"T\xC3\xBCr \"\"Nord\"\"; oben\";10.0.0.1;off;;\r\n"
                  ";;;;;\r\n"
                  "AA:BB:CC:00:00:02;\" Halle 2\r\nRampe\";;;;\r\n",
                  "2: mac=AA:BB:CC:00:00:01 label=T\xC3\xBCr \"Nord\"; oben ip=10.0.0.1 dhcp=off\n"
                  "4: mac=AA:BB:CC:00:00:02 label=Halle 2\r\nRampe\n"
                  "warning 1: columns 5, 6 have no name and no values: ignored\n"},
        SheetCase{"python_excel_dialect",
                  "mac,label,ip,,,\r\n"
                  "AA:BB:CC:00:00:01,\"T\xC3\xBCr, Halle \"\"3\"\"\",10.0.0.1,,,\r\n"
                  "AA:BB:CC:00:00:02,\"line1\nline2\",10.0.0.2,,,\r\n"
                  "\r\n"
                  "\"\"\r\n"
                  ",,,,,\r\n",
                  "2: mac=AA:BB:CC:00:00:01 label=T\xC3\xBCr, Halle \"3\" ip=10.0.0.1\n"
                  "3: mac=AA:BB:CC:00:00:02 label=line1\nline2 ip=10.0.0.2\n"
                  "warning 1: columns 4 to 6 have no name and no values: ignored\n"},
        SheetCase{"gnumeric_lf_no_final_break",
                  "mac,label,ip,netmask,gateway,dhcp\n"
                  "AA:BB:CC:00:00:01,\"Gate 3, left\",10.0.0.1,255.255.255.0,10.0.0.254,off\n"
                  "AA:BB:CC:00:00:02,Lobby,,,,on",
                  "2: mac=AA:BB:CC:00:00:01 label=Gate 3, left ip=10.0.0.1 netmask=255.255.255.0 "
                  "gateway=10.0.0.254 dhcp=off\n"
                  "3: mac=AA:BB:CC:00:00:02 label=Lobby dhcp=on\n"},
        SheetCase{"every_cell_quoted_any_case_any_order",
                  "\" IP \",\"MAC\",\"Label\"\n\"10.0.0.1\",\"AA:BB:CC:00:00:01\",\"\"\n",
                  "2: mac=AA:BB:CC:00:00:01 ip=10.0.0.1\n"},
        SheetCase{"blank_lines_before_a_semicolon_header",
                  "\r\n;;\r\nmac;ip\r\nAA:BB:CC:00:00:01;10.0.0.1\r\n",
                  "4: mac=AA:BB:CC:00:00:01 ip=10.0.0.1\n"},
        SheetCase{"unnamed_columns_apart", "mac,,ip, ,\nAA:BB:CC:00:00:01,,10.0.0.1,  ,\n",
                  "2: mac=AA:BB:CC:00:00:01 ip=10.0.0.1\n"
                  "warning 1: columns 2, 4, 5 have no name and no values: ignored\n"},
        SheetCase{"a_note_under_an_unnamed_column",
                  "mac,label,,\r\nAA:BB:CC:00:00:01,a,,\r\n,,,\"Note: ladder\"\r\n",
                  "2: mac=AA:BB:CC:00:00:01 label=a\n3:\n"
                  "error 1: column 4 has no name but a value on line 3\n"
                  "warning 1: column 3 has no name and no values: ignored\n"},
        SheetCase{"a_named_unknown_column", "\nmac,Floor,ip,\nAA:BB:CC:00:00:01,,10.0.0.1,\n",
                  "3: mac=AA:BB:CC:00:00:01 ip=10.0.0.1\n"
                  "error 2: unknown column \"Floor\" (column 2)\n"
                  "warning 2: column 4 has no name and no values: ignored\n"},
        SheetCase{"excel_legacy_windows_1252",
                  "mac,label\r\nAA:BB:CC:00:00:01,Lobby\r\nAA:BB:CC:00:00:02,T\xFCr\r\n",
                  "failure 3: not UTF-8 text (byte 0xFC): save the plan as \"CSV UTF-8\"\n"},
        SheetCase{"excel_unicode_text_utf16", std::string("\xFF\xFEm\0a\0c\0\r\0\n\0", 12),
                  "failure 1: not UTF-8 text (byte 0xFF): save the plan as \"CSV UTF-8\"\n"},
        SheetCase{"a_bad_byte_inside_a_quoted_line_break",
                  "mac,label\nAA:BB:CC:00:00:01,\"first\nsecond \xE9t\xE9\"\n",
                  "failure 3: not UTF-8 text (byte 0xE9): save the plan as \"CSV UTF-8\"\n"},
        SheetCase{"a_row_missing_its_trailing_cells",
                  "mac,label,,\r\nAA:BB:CC:00:00:01,a,,\r\nAA:BB:CC:00:00:02,b\r\n",
                  "failure 3: 2 fields where the header has 4\n"}),
    [](const testing::TestParamInfo<SheetCase>& param) { return std::string(param.param.name); });

struct FailCase {
    const char* name;
    std::string text;
    std::size_t line;
    std::string reason;
};

class PlanFailCases : public testing::TestWithParam<FailCase> {};

TEST_P(PlanFailCases, RefusesWithLineAndReason) {
    const FailCase& c = GetParam();
    const PlanReadResult result = ReadPlan(c.text);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->line, c.line);
    EXPECT_EQ(result.failure->text, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, PlanFailCases,
    testing::Values(
        FailCase{"empty", "", 1, "the file is empty: a header with a mac column is needed"},
        FailCase{"no_mac_column", "label,ip\nx,10.0.0.1\n", 1, "the header has no mac column"},
        FailCase{"column_twice", "mac,ip,IP\n", 1, "column \"ip\" appears twice"},
        FailCase{"too_few_fields", "mac,ip\nAA:BB:CC:00:00:01,10.0.0.1\nAA:BB:CC:00:00:02\n", 3,
                 "1 fields where the header has 2"},
        FailCase{"unclosed_quote", "mac,label\nAA:BB:CC:00:00:01,\"open\n\nmore\n", 2,
                 "a quoted field is not closed"},
        FailCase{"text_after_quote", "mac,label\nAA:BB:CC:00:00:01,\"a\"b\n", 2,
                 "text after a closing quote"},
        FailCase{"quote_in_unquoted", "mac,label\nAA:BB:CC:00:00:01,a\"b\n", 2,
                 "a quote inside an unquoted field"},
        FailCase{"lone_carriage_return", "mac,label\rAA:BB:CC:00:00:01,a\n", 1,
                 "a carriage return without a line feed"},
        FailCase{"zero_byte", std::string("mac,label\nAA:BB:CC:00:00:01,a\0b\n", 32), 2,
                 "a zero byte (not a text file)"},
        FailCase{"field_too_long", "mac,label\nAA:BB:CC:00:00:01," + std::string(5000, 'x') + "\n",
                 2, "a field longer than 4096 bytes"},
        FailCase{"malformed_before_a_bad_byte", "mac,label\nAA,\"a\"b\nBB,\xFC\n", 2,
                 "text after a closing quote"}),
    [](const testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

TEST(PlanFile, FiveThousandRowsReadWithTheirLines) {
    std::string text = "mac,label,ip\r\n";
    for (int k = 0; k < 5000; ++k) {
        char row[64];
        std::snprintf(row, sizeof row, "AA:BB:CC:00:%02X:%02X,cam %d,10.1.%d.%d\r\n", k / 256,
                      k % 256, k, k / 250, k % 250 + 1);
        text += row;
    }
    const PlanReadResult result = ReadPlan(text);
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.plan.rows.size(), 5000u);
    EXPECT_EQ(result.plan.rows[4999].line, 5001u);
    EXPECT_EQ(result.plan.rows[4999].field(PlanField::kLabel), "cam 4999");
}

TEST(PlanFile, TenMegabytesOfJunkAreRefusedWithALine) {
    const auto path = std::filesystem::path(testing::TempDir()) / "junk_plan.csv";
    {
        std::ofstream out(path, std::ios::binary);
        std::mt19937 random(7);
        std::string chunk(1 << 16, '\0');
        for (int k = 0; k < 160; ++k) {
            for (char& c : chunk) {
                c = static_cast<char>(random());
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    ASSERT_GE(std::filesystem::file_size(path), 10u << 20);
    const PlanReadResult result = ReadPlanFile(path);
    ASSERT_TRUE(result.failure);
    EXPECT_GE(result.failure->line, 1u);
    EXPECT_TRUE(result.plan.rows.empty());
    std::filesystem::remove(path);
}

TEST(PlanFile, JunkAfterAValidHeaderStopsAtItsLine) {
    std::string text = "mac,ip\n";
    for (int k = 0; k < 200000; ++k) {
        text += "AA:BB:CC:00:00:01,x\n";
    }
    text += "\"never closed\n";
    text += std::string(1 << 20, 'y');
    const PlanReadResult result = ReadPlan(text);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->line, kMaxPlanRows + 2) << result.failure->text;
    EXPECT_EQ(result.failure->text, "more than 100000 cameras");
}

// A plan handed over as a process substitution does (/dev/fd/N of a pipe):
// no size to ask for, read to its end. `bytes` of text go in: a header, one
// camera, then lines of blanks (skipped rows) up to that size.
PlanReadResult ReadThroughAPipe(std::size_t bytes) {
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    UniqueFd readEnd(ends[0]);
    std::thread writer([writeEnd = UniqueFd(ends[1]), bytes] {
        // Should the reader stop early, a write fails here instead of killing the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        std::string text = "mac,label\nAA:BB:CC:00:00:01,Gate\n";
        const std::string blanks = std::string(4000, ' ') + ",\n";
        std::size_t left = bytes - text.size();
        while (left > 0) {
            const std::size_t piece = std::min(left, blanks.size());
            text.append(blanks, blanks.size() - piece);  // ends with its line break
            left -= piece;
            if (text.size() > (1u << 20) || left == 0) {
                for (std::size_t k = 0; k < text.size();) {
                    const ssize_t wrote = ::write(writeEnd.get(), text.data() + k, text.size() - k);
                    if (wrote <= 0) {
                        return;
                    }
                    k += static_cast<std::size_t>(wrote);
                }
                text.clear();
            }
        }
    });
    const PlanReadResult result = ReadPlanFile("/dev/fd/" + std::to_string(readEnd.get()));
    readEnd.reset();
    writer.join();
    return result;
}

TEST(PlanFile, AProcessSubstitutionIsReadToItsEnd) {
    const PlanReadResult result = ReadThroughAPipe(200000);
    EXPECT_EQ(Shown(result), "2: mac=AA:BB:CC:00:00:01 label=Gate\n");
}

// The limit counts the bytes read, not a size the file claims.
TEST(PlanFile, APipeLongerThanTheLimitIsRefused) {
    EXPECT_EQ(Shown(ReadThroughAPipe(kMaxPlanFileBytes)), "2: mac=AA:BB:CC:00:00:01 label=Gate\n");
    EXPECT_EQ(Shown(ReadThroughAPipe(kMaxPlanFileBytes + 1)),
              "failure 0: larger than 64 MiB, not a plan\n");
}

TEST(PlanFile, FileFailuresSayWhatWithoutRepeatingThePath) {
    EXPECT_EQ(Shown(ReadPlanFile("/nonexistent/plan.csv")),
              "failure 0: cannot be opened: No such file or directory\n");
    EXPECT_EQ(Shown(ReadPlanFile(testing::TempDir())), "failure 0: is a directory, not a plan\n");
}

}  // namespace
}  // namespace velmora
