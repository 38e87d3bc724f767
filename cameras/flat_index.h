#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// A map from a 64-bit key to a 32-bit value in one flat table (open
// addressing, linear probing): the directory looks up every answer by MAC and
// by address, and a node per camera in a standard map cost it twice the
// table's own intake. Keys are never removed (a value may be reset);
// `Clear` empties it. Key 0 is kept apart, as it marks a free slot.
class FlatIndex final {
  public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFU;

    // The value of a key, or kAbsent.
    std::uint32_t Find(std::uint64_t key) const;
    // The value of a key, added as `value` when absent.
    std::uint32_t& FindOrAdd(std::uint64_t key, std::uint32_t value);
    void Clear();
    std::size_t size() const { return m_size; }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
    };
    void Grow();
    std::size_t Home(std::uint64_t key) const;

    std::vector<Slot> m_slots;  // a power of two long, at most half full
    std::size_t m_size = 0;
    bool m_hasZero = false;
    std::uint32_t m_zeroValue = 0;
};

}  // namespace velmora
