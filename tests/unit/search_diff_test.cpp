// How a search differs from the previous one: which cameras are new and which
// are gone.
#include "cameras/search_diff.h"

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

// Builds a committed list with one camera per byte, whose MAC is 02:00:00:00:00 followed by that
// byte, so 7 gives 02:00:00:00:00:07.
CameraList ListOf(const std::vector<std::uint8_t>& lastBytes) {
    CameraList list;
    for (const std::uint8_t last : lastBytes) {
        SearchPacket answer = test::SampleAnswer({2, 0, 0, 0, 0, last}).version("1");
        list.AcceptAnswer(answer);
    }
    list.CommitStaged();
    return list;
}

TEST(SearchDiff, NamesTheNewAndTheGoneByMac) {
    struct Case {
        std::vector<std::uint8_t> before, after;
        std::size_t newCount;
        std::size_t goneCount;
        const char* gone;
    };
    // In the second row 4 and 5 appear only after and 2 only before, which makes 2 new and 1 gone;
    // the changed order of 3 and 1 must not count as a difference.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0, 0, ""},
        {{1, 2, 3}, {3, 4, 1, 5}, 2, 1, "Gone since the previous search: 02:00:00:00:00:02"},
        {{1, 2}, {}, 0, 2, "Gone since the previous search: 02:00:00:00:00:01, 02:00:00:00:00:02"},
        {{}, {7}, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone);
        const SearchDiff diff = DiffSearches(MacKeysOf(ListOf(c.before)), ListOf(c.after));
        EXPECT_EQ(diff.newMacs.size(), c.newCount);
        EXPECT_EQ(diff.gone.size(), c.goneCount);
        EXPECT_EQ(GoneDetails(diff), c.gone);
    }
    // The table checks only how many cameras are new. This pair checks which one: 1 is in both
    // lists, so 9 has to be the reported key.
    const SearchDiff diff = DiffSearches(MacKeysOf(ListOf({1})), ListOf({1, 9}));
    EXPECT_TRUE(diff.newMacs.contains(MacKey({2, 0, 0, 0, 0, 9})));
}

}  // namespace
}  // namespace velmora
