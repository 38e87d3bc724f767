#include "protocol/address_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AddressText, DottedAndPadded) {
    EXPECT_EQ(FormatDottedAddress({192, 168, 0, 5}), "192.168.0.5");
    EXPECT_EQ(FormatPaddedAddress({192, 168, 0, 5}), "192.168.000.005");
    EXPECT_EQ(FormatDottedAddress({255, 255, 255, 255}), "255.255.255.255");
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

}  // namespace
}  // namespace velmora
