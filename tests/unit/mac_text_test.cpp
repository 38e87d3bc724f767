#include "mac/mac_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MacText, FormatIsUpperCasePairs) {
    EXPECT_EQ(FormatMacText({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(FormatMacText({0xff, 0x0f, 0xf0, 0x01, 0x10, 0xa0}), "FF:0F:F0:01:10:A0");
}

TEST(MacText, ParseFieldTexts) {
    struct Case {
        const char* text;
        MacAddress expected;
    };
    for (const Case& c : {
             Case{"0A:0B:0C:0D:0E:0F", {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
             Case{"0a:0b:0c:0d:0e:0f", {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
             Case{"FF:FF:FF:FF:FF:FF", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
             Case{"00:00:00:00:00:00", {0, 0, 0, 0, 0, 0}},
             Case{"3C:E9:07:28:2F:00", {0x3c, 0xe9, 0x07, 0x28, 0x2f, 0x00}},
             Case{"a4:6C:13:dF:fF:Ff", {0xa4, 0x6c, 0x13, 0xdf, 0xff, 0xff}},
         }) {
        EXPECT_EQ(ParseMacText(c.text), c.expected) << c.text;
    }
}

TEST(MacText, FormatThenParseGivesTheSameBytes) {
    for (const MacAddress& mac : {MacAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e},
                                  MacAddress{0x9f, 0xa0, 0x09, 0xf9, 0x80, 0x7e}}) {
        EXPECT_EQ(ParseMacText(FormatMacText(mac)), mac);
    }
}

// The field never produces these; the reading must still be defined and safe.
TEST(MacText, ParseOtherShapes) {
    struct Case {
        const char* text;
        MacAddress expected;
    };
    for (const Case& c : {
             Case{"", {0, 0, 0, 0, 0, 0}},
             Case{":::::", {0, 0, 0, 0, 0, 0}},
             Case{"12::34:56:78:9A:BC", {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}},
             Case{"12:34", {0x12, 0x34, 0, 0, 0, 0}},
             Case{"1:2:3:4:5:6", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
             Case{"123:456:78:9A:BC:DE", {0x12, 0x45, 0x78, 0x9a, 0xbc, 0xde}},
             Case{"GG:1G:G1:zz:--:  ", {0, 0x10, 0x01, 0, 0, 0}},
             Case{"01:02:03:04:05:06:07:08", {1, 2, 3, 4, 5, 6}},
             Case{"AABBCCDDEEFF", {0xaa, 0, 0, 0, 0, 0}},
         }) {
        EXPECT_EQ(ParseMacText(c.text), c.expected) << c.text;
    }
}

TEST(MacText, InitialTextReplacesAllZerosAndAllOnes) {
    struct Case {
        MacAddress camera;
        const char* expected;
    };
    for (const Case& c : {
             Case{{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00:1A:2B:3C:4D:5E"},
             Case{{0, 0, 0, 0, 0, 0}, "A4:6C:13:DF:FF:FF"},
             Case{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "A4:6C:13:DF:FF:FF"},
             Case{{0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}, "FF:FF:FF:FF:FF:FE"},
             Case{{0, 0, 0, 0, 0, 1}, "00:00:00:00:00:01"},
         }) {
        EXPECT_EQ(InitialMacText(c.camera), c.expected) << c.expected;
    }
}

TEST(MacText, GroupPresets) {
    EXPECT_EQ(GroupPresetText(true), "A4:6C:13:DF:FF:FF");
    EXPECT_EQ(GroupPresetText(false), "3C:E9:07:28:2F:FF");
}

}  // namespace
}  // namespace velmora
