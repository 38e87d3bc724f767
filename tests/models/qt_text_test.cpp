#include "protocol/qt_text.h"

#include <string_view>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(QtText, TakesTheViewsBytesOnlyNotUpToANul) {
    // A view into a longer text ends before its buffer does; a NUL inside it is a character.
    constexpr std::string_view kWhole("Reboot cameras", 14);
    EXPECT_EQ(QStringFromLatin1(kWhole.substr(0, 6)), QStringLiteral("Reboot"));
    EXPECT_EQ(QStringFromUtf8(kWhole.substr(7, 3)), QStringLiteral("cam"));
    constexpr std::string_view kWithNul("a\0b", 3);
    EXPECT_EQ(QStringFromLatin1(kWithNul).size(), 3);
    EXPECT_EQ(QStringFromUtf8(kWithNul).size(), 3);
    EXPECT_TRUE(QStringFromLatin1({}).isEmpty());
}

TEST(QtText, EachReadsItsOwnEncoding) {
    const std::string_view gate = "Tor \xC3\xBC";  // "Tor ü" in UTF-8
    EXPECT_EQ(QStringFromUtf8(gate), QStringLiteral("Tor \u00FC"));
    EXPECT_EQ(QStringFromLatin1(gate).size(), 6) << "Latin-1 keeps every byte a character";
    EXPECT_EQ(QStringFromUtf8("\xFF"), QString(QChar::ReplacementCharacter));
}

}  // namespace
}  // namespace velmora
