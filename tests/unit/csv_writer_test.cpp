/*
 * Holds CSV writing to tables of exact output, then to the plan reader that takes the text back
 * in. A cell's text has bad bytes and control characters replaced, then gets a guard quote if a
 * spreadsheet could run it as a formula, then is wrapped in double quotes if it holds a comma,
 * quote or line break. WithoutCsvGuard undoes the middle step only. The last two tests go through
 * ReadPlan, so a change to the guard rule on one side alone shows up as a label that differs.
 */
#include "plan/csv_writer.h"

#include <gtest/gtest.h>

#include "plan/plan_file.h"

namespace velmora {
namespace {

// U+FFFD in UTF-8. Malformed input gets one for each byte, so the cut sequence E2 82 becomes two,
// while the well-formed two-byte control C2 85 becomes one.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The text is a std::string built with a length where needed, since a case with a zero byte inside
// would end early as a plain literal.
struct CellCase {
    std::string_view name;
    std::string text;
    std::string cell;
};

TEST(CsvWriter, CellsAreQuotedSanitisedAndGuarded) {
    const std::string r(kReplacement);
    // Several cases fix the order of the steps. A leading TAB is replaced first, so the cell no
    // longer starts with a formula sign and gets no guard; a leading CR is kept, so it is guarded
    // and then quoted. A sign that begins a complete decimal number stays bare: -1e3 passes, -1e
    // does not. Text that already looks guarded gets one more quote, '=x becoming ''=x, so that
    // taking one off restores it.
    const CellCase cases[] = {
        {"empty", "", ""},
        {"plain", "Gate 3", "Gate 3"},
        {"UTF-8 kept", "T\xC3\xBCr \xE5\x8C\x97", "T\xC3\xBCr \xE5\x8C\x97"},
        {"comma", "a,b", "\"a,b\""},
        {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"CR", "a\rb", "\"a\rb\""},
        {"LF", "a\nb", "\"a\nb\""},
        {"CRLF", "a\r\nb", "\"a\r\nb\""},
        {"a byte that is not UTF-8",
         "a\xFF"
         "b",
         "a" + r + "b"},
        {"a cut sequence", "a\xE2\x82", "a" + r + r},
        {"an overlong form", "\xC0\xAF", r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"TAB", "a\tb", "a" + r + "b"},
        {"escape", "\x1b[31mred", r + "[31mred"},
        {"zero byte", std::string("a\0b", 3), "a" + r + "b"},
        {"DEL", "a\x7F", "a" + r},
        {"C1 control", "a\xC2\x85", "a" + r},
        {"=", "=1+1", "'=1+1"},
        {"+", "+1+1", "'+1+1"},
        {"-", "-1+1", "'-1+1"},
        {"@", "@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"CR first", "\r=1", "\"'\r=1\""},
        {"TAB first, replaced", "\t=1", r + "=1"},
        {"DDE", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"hyperlink", "=HYPERLINK(\"http://x.invalid\",\"y\")",
         "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"y\"\")\""},
        {"a formula after a comma stays in its quoted cell", "a,=1", "\"a,=1\""},
        {"a sign alone", "-", "'-"},
        {"plus alone", "+", "'+"},
        {"not a number: two points", "-1.2.3", "'-1.2.3"},
        {"not a number: no exponent digits", "-1e", "'-1e"},
        {"not a number: two signs", "--5", "'--5"},
        {"not a number: hex", "-0x10", "'-0x10"},
        {"not a number: a point alone", "-.", "'-."},
        {"number -5", "-5", "-5"},
        {"number +3.2", "+3.2", "+3.2"},
        {"number -1e3", "-1e3", "-1e3"},
        {"number -.5", "-.5", "-.5"},
        {"number -5.", "-5.", "-5."},
        {"number +1E+10", "+1E+10", "+1E+10"},
        {"number 42", "42", "42"},
        {"a guard quote before a formula", "'=x", "''=x"},
        {"guard quotes before a number", "''-5", "'''-5"},
        {"a quote before text", "'plain", "'plain"},
        {"a quote alone", "'", "'"},
        {"= inside", "a=b", "a=b"},
    };
    for (const CellCase& c : cases) {
        EXPECT_EQ(CsvCell(c.text), c.cell) << c.name;
    }
}

// A leading quote counts as a guard only if a formula sign or CR follows the run of quotes. So
// ''=x loses one quote and becomes '=x, while 'x and '' stay whole because nothing behind their
// quotes needs guarding.
TEST(CsvWriter, OneGuardQuoteComesOffWhenReadBack) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"'=x", "=x"}, {"'+x", "+x"}, {"'-5", "-5"}, {"'@x", "@x"}, {"'\r", "\r"}, {"''=x", "'=x"},
        {"'x", "'x"},  {"'", "'"},    {"''", "''"},  {"=x", "=x"},  {"", ""},      {"x'=", "x'="}};
    for (const auto& [cell, text] : cases) {
        EXPECT_EQ(WithoutCsvGuard(cell), text) << cell;
    }
}

TEST(CsvWriter, RowsEndAsAsked) {
    CsvWriter crlf(CsvLineEnd::kCrLf);
    crlf.Row(std::vector<std::string>{"a", "", "=b"});
    // A row of one empty cell adds nothing but its line end, which is why the expected text closes
    // with two CRLFs.
    crlf.Cell("");
    crlf.EndRow();
    EXPECT_EQ(crlf.text(), "a,,'=b\r\n\r\n");
    CsvWriter lf(CsvLineEnd::kLf);
    const std::string_view cells[] = {"x,y", "z"};
    lf.Row(cells);
    EXPECT_EQ(lf.Take(), "\"x,y\",z\n");
}

// What a camera or a plan could hold, written as the export writes it and read
// back by the plan reader: the same labels, so that an export checks clean.
TEST(CsvWriter, ThePlanReaderGivesBackWhatWasWritten) {
    // The last label is split into two literals because a hex escape takes in every hex digit
    // after it, and the d would become part of \xBC.
    const std::string labels[] = {"=HYPERLINK(\"http://x.invalid\",\"click\")",
                                  "=cmd|' /C calc'!A0",
                                  "-5",
                                  "-x",
                                  "+3.2",
                                  "+",
                                  "@SUM(1)",
                                  "'=already guarded",
                                  "''-7",
                                  "'plain",
                                  "a,b;c",
                                  "line\r\nbreak\nand\rmore",
                                  "\r=x",
                                  "S\xC3\xBC"
                                  "d \"yard\""};
    CsvWriter writer(CsvLineEnd::kCrLf);
    writer.Row(std::vector<std::string>{"mac", "label", "dns1"});
    for (std::size_t k = 0; k < std::size(labels); ++k) {
        // The remainder keeps the address at two digits per group. With 14 labels, rows 10 to 13
        // repeat the addresses of rows 0 to 3, and the reader is expected to return them all the
        // same.
        writer.Row(std::vector<std::string>{"02:00:00:00:00:0" + std::to_string(k % 10), labels[k],
                                            labels[k]});
    }
    const PlanReadResult read = ReadPlan(writer.text());
    ASSERT_FALSE(read.failure) << read.failure->text;
    // Stops before the loop indexes the rows. The count also shows that line breaks inside quoted
    // labels did not split a row.
    ASSERT_EQ(read.plan.rows.size(), std::size(labels));
    for (std::size_t k = 0; k < std::size(labels); ++k) {
        EXPECT_EQ(read.plan.rows[k].field(PlanField::kLabel), labels[k]) << writer.text();
        // The same text in a second column shows that the guard comes off there too, not just in
        // labels.
        EXPECT_EQ(read.plan.rows[k].field(PlanField::kDns1), labels[k]);
    }
}

// A spreadsheet's user who types the guard means the text behind it.
TEST(CsvWriter, APlanWithAGuardTypedByHandReadsAsTheText) {
    // The blank after the comma belongs to the cell, so it has to go before the quote stands first
    // and can count as a guard.
    const PlanReadResult read = ReadPlan("mac,label\n02:00:00:00:00:01, '=Gate\n");
    ASSERT_FALSE(read.failure);
    ASSERT_EQ(read.plan.rows.size(), 1U);
    EXPECT_EQ(read.plan.rows[0].field(PlanField::kLabel), "=Gate");
}

}  // namespace
}  // namespace velmora
