// The status line's count after a search.
#include "cameras/search_summary.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// On a first search the new and gone counts are left out, even though 12 of 12 cameras are new.
// The singular is used for exactly 1, so zero reads "0 cameras".
TEST(SearchSummary, CountsTheListedCamerasAndAfterTheFirstSearchWhatCameAndWent) {
    const struct {
        std::size_t listed, newCount, gone;
        bool first;
        const char* text;
    } cases[] = {
        {12, 12, 0, true, "12 cameras"},
        {1, 1, 0, true, "1 camera"},
        {0, 0, 0, true, "0 cameras"},
        {12, 2, 1, false, "12 cameras: 2 new, 1 gone"},
        {0, 0, 3, false, "0 cameras: 0 new, 3 gone"},
        {1, 0, 0, false, "1 camera: 0 new, 0 gone"},
        {5000, 1200, 1000, false, "5,000 cameras: 1,200 new, 1,000 gone"},
        {100000, 0, 0, true, "100,000 cameras"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchSummaryText(c.listed, c.newCount, c.gone, c.first), c.text);
    }
}

// The values sit on both sides of each new comma: 999 has none, 1000 is the first with one, and
// its last group must keep its zeros. 1234567 needs two commas.
TEST(SearchSummary, GroupsThousandsWithCommas) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {12345, "12,345"}, {999999, "999,999"}, {1234567, "1,234,567"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(WithThousands(value), text);
    }
}

}  // namespace
}  // namespace velmora
