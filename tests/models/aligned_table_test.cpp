// The command line's tables: columns line up on a terminal whatever the texts.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cameras/display_width.h"
#include "cli/camera_output.h"
#include "plan/csv_records.h"

namespace velmora::cli {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(AlignedTable, ColumnsStartAtTheSameScreenColumnOnEveryLine) {
    std::ostringstream out;
    WriteAlignedTable(out, {"LINE", "LABEL", "STATUS"},
                      {{"2", "T\xC3\xBCr", "changes"},
                       {"3", "\xE5\x8C\x97\xE9\x96\x80", "same"},  // two wide characters
                       {"4", "Cafe\xCC\x81", "same"},              // a combining accent
                       {"5", "Gate\nNorth", "error"}});
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 5U) << "a newline in a label never breaks its row\n" << out.str();
    EXPECT_EQ(lines[4], "5     Gate\\nNorth  error");
    for (const std::string& line : lines) {
        // The widest label is the escaped one: 11 columns, then two spaces.
        const std::size_t status = line.rfind("  ") + 2;
        EXPECT_EQ(DisplayWidth(line.substr(0, status)), 6U + 11U + 2U) << line;
    }
}

// Every command's --format csv: a lone CR, a formula and a stray byte cannot
// split a row, run in a spreadsheet or break the reader.
TEST(CsvLine, ReadsBackOneRowWithTheFormulaGuarded) {
    std::ostringstream out;
    WriteCsvLine(out, {"a\rb", "=1+1", "x\xFF", "-5", ""});
    const std::string text = out.str();
    EXPECT_EQ(text, "\"a\rb\",'=1+1,x\xEF\xBF\xBD,-5,\n");
    CsvRecordReader reader(text);
    CsvRecord record;
    ASSERT_TRUE(reader.Next(record)) << reader.error()->reason;
    EXPECT_EQ(record.fields,
              (std::vector<std::string>{"a\rb", "'=1+1", "x\xEF\xBF\xBD", "-5", ""}));
    EXPECT_FALSE(reader.Next(record));
    EXPECT_FALSE(reader.error());
}

}  // namespace
}  // namespace velmora::cli
