#include "cameras/display_width.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct WidthCase {
    const char* name;
    std::string text;
    std::size_t width;
};

TEST(DisplayWidth, CountsTheColumnsATerminalGives) {
    const WidthCase cases[] = {
        {"empty", "", 0},
        {"ASCII", "Gate 3", 6},
        {"Latin-1 letters in UTF-8", "T\xC3\xBCr", 3},
        {"precomposed e acute", "Caf\xC3\xA9", 4},
        {"e and a combining acute", "Cafe\xCC\x81", 4},
        {"combining enclosing circle", "1\xE2\x83\x9D", 1},
        {"zero width joiner",
         "a\xE2\x80\x8D"
         "b",
         2},
        {"CJK ideographs", "\xE5\x8C\x97\xE9\x96\x80", 4},  // 北門
        {"hiragana", "\xE3\x81\x82", 2},                    // あ
        {"Hangul syllable", "\xEA\xB0\x80", 2},             // 가
        {"Hangul initial and vowel jamo", "\xE1\x84\x80\xE1\x85\xA1", 2},
        {"fullwidth A", "\xEF\xBC\xA1", 2},
        {"halfwidth katakana", "\xEF\xBD\xB1", 1},
        {"emoji", "\xF0\x9F\x93\xB7", 2},  // camera
        {"ideograph beyond the BMP", "\xF0\xA0\x80\x80", 2},
        {"Cyrillic", "\xD0\x94\xD0\xB2\xD0\xBE\xD1\x80", 4},
        {"Hebrew with a point", "\xD7\xA9\xD6\xB8", 1},
        {"newline and tab", "a\nb\t", 2},
        {"C1 control", "a\xC2\x85", 1},
        {"a lone Windows-1252 byte", "T\xFCr", 3},
        {"a cut sequence", "ab\xE5\x8C", 4},
        {"overlong slash", "\xC0\xAF", 2},
        {"encoded surrogate", "\xED\xA0\x80", 3},
    };
    for (const WidthCase& c : cases) {
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.name;
    }
}

struct CellCase {
    const char* name;
    std::string text;
    std::string cell;
};

TEST(TableCellText, KeepsTheRowOnOneLineAndTheTextReadable) {
    const CellCase cases[] = {
        {"plain text stays", "Gate 3", "Gate 3"},
        {"UTF-8 stays", "T\xC3\xBCr \xE5\x8C\x97", "T\xC3\xBCr \xE5\x8C\x97"},
        {"newlines", "Gate\nNorth\r\n", "Gate\\nNorth\\r\\n"},
        {"tab", "a\tb", "a\\tb"},
        {"escape and delete", "\x1b[2Jx\x7f", "\\x1b[2Jx\\x7f"},
        {"C1 control",
         "a\xC2\x85"
         "b",
         "a\\u0085b"},
        {"bytes that are not UTF-8", "T\xFCr\xE5", "T\xEF\xBF\xBDr\xEF\xBF\xBD"},
        {"a backslash is kept", "C:\\cams", "C:\\cams"},
    };
    for (const CellCase& c : cases) {
        EXPECT_EQ(TableCellText(c.text), c.cell) << c.name;
        EXPECT_EQ(TableCellText(c.cell), c.cell) << c.name << ": escaping twice changes nothing";
    }
}

}  // namespace
}  // namespace velmora
