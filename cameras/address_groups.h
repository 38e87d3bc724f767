#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// Rows grouped by IP address: how many share each address and the first slot
// of the chain through them. Open addressing in one array, so a new row costs
// no allocation of its own; groups only grow, and removal rebuilds them.
class AddressGroups final {
  public:
    static constexpr std::uint32_t kNoSlot = static_cast<std::uint32_t>(-1);
    struct Group {
        std::uint32_t address = 0;
        std::uint32_t count = 0;  // 0: the entry is free
        std::uint32_t head = kNoSlot;
    };

    // The group of an address, made empty when new.
    Group& operator[](std::uint32_t address);
    // Nothing when no row has the address.
    const Group* Find(std::uint32_t address) const;
    void Clear() {
        m_entries.clear();
        m_used = 0;
    }

  private:
    std::size_t Home(std::uint32_t address) const;
    void Grow();

    std::vector<Group> m_entries;  // a power of two in size, at most half used
    std::size_t m_used = 0;
};

}  // namespace velmora
