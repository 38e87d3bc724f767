#include "protocol/address_text.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AddressText, DottedAndPadded) {
    EXPECT_EQ(FormatDottedAddress({192, 168, 0, 5}), "192.168.0.5");
    EXPECT_EQ(FormatPaddedAddress({192, 168, 0, 5}), "192.168.000.005");
    EXPECT_EQ(FormatDottedAddress({255, 255, 255, 255}), "255.255.255.255");
}

// Every byte in every place, against the decimal forms the columns specify.
TEST(AddressText, EveryByteInEveryPlace) {
    for (int value = 0; value < 256; ++value) {
        const auto b = static_cast<std::uint8_t>(value);
        const std::string plain = std::to_string(value);
        const std::string padded = std::string(3 - plain.size(), '0') + plain;
        EXPECT_EQ(FormatDottedAddress({b, 1, b, 0}), plain + ".1." + plain + ".0");
        EXPECT_EQ(FormatPaddedAddress({0, b, 10, b}), "000." + padded + ".010." + padded);
        const char hex[] = "0123456789ABCDEF";
        const std::string pair{hex[value >> 4], hex[value & 15]};
        EXPECT_EQ(FormatMacText({b, 0, 0, 0, 0, b}), pair + ":00:00:00:00:" + pair);
    }
}

TEST(AddressText, ParseDottedAddress) {
    struct Case {
        const char* text;
        Ipv4Address expected;
    };
    for (const Case& c : {
             Case{"192.168.0.150", {192, 168, 0, 150}},
             Case{"10.0.0", {10, 0, 0, 0}},
             Case{"", {0, 0, 0, 0}},
             Case{"1..3.4", {1, 0, 3, 4}},
             Case{"1.2.3.4.5", {1, 2, 3, 4}},
             Case{"12a.3.4.5", {12, 3, 4, 5}},
         }) {
        EXPECT_EQ(ParseDottedAddress(c.text), c.expected) << c.text;
    }
}

TEST(AddressText, ParseStrictAddress) {
    EXPECT_EQ(ParseStrictAddress("10.0.0.254"), (Ipv4Address{10, 0, 0, 254}));
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", "1.2.3.4."}) {
        EXPECT_FALSE(ParseStrictAddress(bad)) << bad;
    }
}

TEST(AddressText, MacText) {
    EXPECT_EQ(FormatMacText({0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF}), "00:1A:2B:C3:D4:FF");
    EXPECT_EQ(FormatMacColumn({0x0A, 0, 0, 0, 0, 0xB}), "0A:00:00:00:00:0B");
}

TEST(AddressText, ParseStrictMac) {
    const MacAddress mac{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF};
    for (const char* good : {"00:1A:2B:C3:D4:FF", "00-1a-2b-c3-d4-ff", "00:1a:2B:c3:D4:fF"}) {
        EXPECT_EQ(ParseStrictMac(good), mac) << good;
    }
    // Reads back what the table shows, for every byte value's digits.
    const MacAddress extremes{0x00, 0x09, 0x0A, 0x90, 0xAF, 0xFF};
    EXPECT_EQ(ParseStrictMac(FormatMacColumn(extremes)), extremes);

    for (const char* bad : {
             "",
             "00:1A:2B:C3:D4",        // five pairs
             "00:1A:2B:C3:D4:FF:00",  // seven pairs
             "00:1A:2B:C3:D4:F",      // a short last pair
             "0:1A:2B:C3:D4:FF0",     // right length, pairs out of step
             "00:1A-2B:C3:D4:FF",     // separators mixed
             "00-1A-2B-C3-D4:FF",     // mixed in the last place only
             "00.1A.2B.C3.D4.FF",     // another separator
             "001A2BC3D4FF",          // none
             "00:1A:2B:C3:D4:FG",     // not hexadecimal
             "00:1A:2B:C3:D4:F ",     // a space in a pair
             " 00:1A:2B:C3:D4:F",     // leading space
             "00:1A:2B:C3:D4:FF ",    // trailing space
         }) {
        EXPECT_FALSE(ParseStrictMac(bad)) << '"' << bad << '"';
    }
}

}  // namespace
}  // namespace velmora
