#include "cameras/flat_index.h"

#include <cstdint>
#include <unordered_map>

#include <gtest/gtest.h>

#include "cameras/chunked_store.h"

namespace velmora {
namespace {

// Against a standard map over keys that collide in their low bits, zero among them.
TEST(FlatIndex, FindsWhatWasAddedThroughEveryGrowth) {
    FlatIndex index;
    std::unordered_map<std::uint64_t, std::uint32_t> expected;
    for (std::uint32_t n = 0; n < 5000; ++n) {
        const std::uint64_t key = std::uint64_t{n} << 40;  // n = 0 gives key 0
        EXPECT_EQ(index.FindOrAdd(key, n), n);
        expected.emplace(key, n);
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(index.Find(key), value) << key;
    }
    EXPECT_EQ(index.Find(std::uint64_t{1} << 63), FlatIndex::kAbsent);
    // A key added again keeps its value; the value may be changed in place.
    EXPECT_EQ(index.FindOrAdd(std::uint64_t{7} << 40, 99), 7U);
    index.FindOrAdd(std::uint64_t{7} << 40, 0) = 42;
    EXPECT_EQ(index.Find(std::uint64_t{7} << 40), 42U);
    index.Clear();
    EXPECT_EQ(index.size(), 0U);
    EXPECT_EQ(index.Find(0), FlatIndex::kAbsent);
    EXPECT_EQ(index.Find(std::uint64_t{7} << 40), FlatIndex::kAbsent);
}

TEST(ChunkedStore, ValuesStayWhereTheyWereStoredAcrossChunks) {
    ChunkedStore<int, 4> store;
    std::vector<const int*> places;
    for (int n = 0; n < 10; ++n) {
        store.emplace_back() = n;
        places.push_back(&store[static_cast<std::size_t>(n)]);
    }
    int expected = 0;
    for (const int value : store) {
        EXPECT_EQ(value, expected);
        EXPECT_EQ(places[static_cast<std::size_t>(expected)],
                  &store[static_cast<std::size_t>(expected)]);
        ++expected;
    }
    EXPECT_EQ(expected, 10);
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.emplace_back(), 0) << "a value stored after a clear starts fresh";
}

}  // namespace
}  // namespace velmora
