#include "cameras/sort_state.h"

#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The header as the operator sees it after a click: the marked titles only.
std::vector<std::string> MarkedTitles(const SortState& state, bool admin) {
    std::vector<std::string> marked;
    const auto columns = VisibleColumns(admin);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string title =
            state.Title(static_cast<int>(i), columns[i].column, columns[i].title);
        if (title != columns[i].title) {
            marked.push_back(title);
        }
    }
    return marked;
}

struct Step {
    int section;
    bool sorts;
    bool ascending;
    std::vector<std::string> marked;
};

TEST(SortState, ClicksSetDirectionAndMarks) {
    using Titles = std::vector<std::string>;
    const Step steps[] = {
        {3, true, true, Titles{"+ IP Address"}},
        {3, true, false, Titles{"- IP Address"}},
        {3, true, true, Titles{"+ IP Address"}},
        {3, true, false, Titles{"- IP Address"}},
        // Another column always starts ascending.
        {4, true, true, Titles{"+ Gateway"}},
        // UPDATE changes nothing at all.
        {11, false, true, Titles{"+ Gateway"}},
        {10, true, true, Titles{"+ Run Time"}},
        {1, true, true, Titles{"+ FW Ver."}},
        // The number and mode columns sort (all equal) but carry no mark.
        {0, true, true, Titles{}},
        {12, true, true, Titles{}},
        {13, true, true, Titles{}},
        {13, true, false, Titles{}},
    };
    SortState state;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.section);
        const int before = state.column();
        const auto columns = VisibleColumns(true);
        EXPECT_EQ(state.Click(step.section, columns[static_cast<std::size_t>(step.section)].column),
                  step.sorts);
        EXPECT_EQ(state.column(), step.sorts ? step.section : before);
        EXPECT_EQ(state.ascending(), step.ascending);
        EXPECT_EQ(MarkedTitles(state, true), step.marked);
    }
}

}  // namespace
}  // namespace velmora
