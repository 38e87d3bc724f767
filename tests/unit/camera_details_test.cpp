#include "cameras/camera_details.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

CameraRowTexts SomeTexts() {
    CameraRowTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = "text" + std::to_string(i);
    }
    return texts;
}

TEST(CameraDetails, ListsTheShownColumnsInTheirOrderWithTheirTexts) {
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        const std::string text = CameraDetailsText(VisibleColumns(admin), SomeTexts(), {}, nullptr);
        std::size_t at = 0;
        for (const ColumnSpec& column : VisibleColumns(admin)) {
            const std::string line = std::string(column.title) + ": text" +
                                     std::to_string(static_cast<int>(column.column)) + "\n";
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            at = found + line.size();
        }
        EXPECT_EQ(text.find("AUTO:") != std::string::npos, admin) << "AUTO only for administrators";
    }
}

TEST(CameraDetails, EachRaisedFlagSaysWhatItMeansAndNoOther) {
    const struct {
        RowFlags flags;
        std::vector<std::string> raised;
    } cases[] = {
        {{}, {}},
        {{.sameIp = true}, {"same_ip"}},
        {{.sameMac = true}, {"same_mac"}},
        {{.otherSubnet = true}, {"other_subnet"}},
        {{.twoCards = true}, {"two_cards"}},
        {{true, true, true, true}, {"same_ip", "same_mac", "other_subnet", "two_cards"}},
    };
    for (const auto& c : cases) {
        const std::string text =
            CameraDetailsText(VisibleColumns(true), SomeTexts(), c.flags, nullptr);
        const std::size_t flags = text.find("\nFlags:\n");
        ASSERT_NE(flags, std::string::npos);
        std::string expected;
        for (const std::string& name : c.raised) {
            const std::string_view meaning = RowFlagMeaning(name);
            EXPECT_FALSE(meaning.empty()) << name;
            EXPECT_EQ(meaning.back(), '.') << "one sentence: " << name;
            expected += name + ": " + std::string(meaning) + "\n";
        }
        if (expected.empty()) {
            expected = "none\n";
        }
        EXPECT_EQ(text.substr(flags + 8, expected.size() + 1), expected + "\n");
    }
    EXPECT_TRUE(RowFlagMeaning("no_such_flag").empty());
}

TEST(CameraDetails, TheLastOutcomeIsGivenInFull) {
    const RowMark failed{false, "failed: the camera did not answer after the request (3 rounds)",
                         "failed"};
    const std::string text = CameraDetailsText(VisibleColumns(false), SomeTexts(), {}, &failed);
    EXPECT_TRUE(text.ends_with("\nLast outcome:\n" + failed.text + "\n")) << text;
    const RowMark empty;
    for (const RowMark* none : {static_cast<const RowMark*>(nullptr), &empty}) {
        const std::string blank = CameraDetailsText(VisibleColumns(false), SomeTexts(), {}, none);
        EXPECT_TRUE(blank.ends_with("\nLast outcome:\nnone since the last command\n")) << blank;
    }
}

}  // namespace
}  // namespace velmora
