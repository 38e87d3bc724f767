#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "cameras/sorting.h"

// The radix sort of rows by their keys, for sorting.cpp.
namespace velmora {

// A row's key and its place, as small as the keys allow, so that a long table
// stays in the caches. The complement of a key reverses its order and keeps
// equal keys equal, so a descending sort is as stable as an ascending one.
template <std::size_t Words>
struct WideEntry {
    std::array<std::uint64_t, Words> words;
    std::uint32_t row;

    void Set(const SortKey& key, bool ascending, std::uint32_t index) {
        for (std::size_t w = 0; w < Words; ++w) {
            words[w] = ascending ? key.words[w] : ~key.words[w];
        }
        row = index;
    }
    std::uint8_t byte(std::size_t at) const {
        return static_cast<std::uint8_t>(words[at / 8] >> (56 - 8 * (at % 8)));
    }
    std::uint32_t index() const { return row; }
};

// A key of at most four bytes and the row in one word.
struct PackedEntry {
    static constexpr std::size_t kMaxWidth = 4;
    std::uint64_t value;

    void Set(const SortKey& key, bool ascending, std::uint32_t index) {
        const std::uint64_t high = ascending ? key.words[0] : ~key.words[0];
        value = (high & 0xFFFF'FFFF'0000'0000u) | index;
    }
    std::uint8_t byte(std::size_t at) const {
        return static_cast<std::uint8_t>(value >> (56 - 8 * at));
    }
    std::uint32_t index() const { return static_cast<std::uint32_t>(value); }
};

// Stable least-significant-byte-first radix sort over the keys' first `width`
// bytes: linear in the rows. A byte that is the same in every key costs no
// pass.
template <typename Entry>
void RadixSort(std::vector<Entry>& entries, std::size_t width) {
    const std::size_t count = entries.size();
    std::vector<std::array<std::uint32_t, 256>> histograms(width);
    for (auto& histogram : histograms) {
        histogram.fill(0);
    }
    for (const Entry& entry : entries) {
        for (std::size_t at = 0; at < width; ++at) {
            ++histograms[at][entry.byte(at)];
        }
    }
    std::vector<Entry> scratch(count);
    for (std::size_t at = width; at-- > 0;) {
        auto& histogram = histograms[at];
        if (histogram[entries.front().byte(at)] == count) {
            continue;
        }
        std::uint32_t next = 0;
        for (auto& bucket : histogram) {
            next += std::exchange(bucket, next);
        }
        for (const Entry& entry : entries) {
            scratch[histogram[entry.byte(at)]++] = entry;
        }
        entries.swap(scratch);
    }
}

// `keyOf(i)` gives row i's key, which the entry type must have room for.
template <typename Entry, typename KeyOf>
std::vector<std::size_t> SortByKeys(std::size_t count, bool ascending, std::size_t width,
                                    KeyOf keyOf) {
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].Set(keyOf(i), ascending, static_cast<std::uint32_t>(i));
    }
    RadixSort(entries, width);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = entries[i].index();
    }
    return order;
}

}  // namespace velmora
