// The command line's tables: columns line up on a terminal whatever the texts.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cameras/display_width.h"
#include "cli/camera_output.h"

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

}  // namespace
}  // namespace velmora::cli
