#include "cameras/address_groups.h"

namespace velmora {

std::size_t AddressGroups::Home(std::uint32_t address) const {
    // Fibonacci hashing spreads consecutive addresses over the whole table.
    const std::uint64_t mixed = std::uint64_t{address} * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32) & (m_entries.size() - 1);
}

AddressGroups::Group& AddressGroups::operator[](std::uint32_t address) {
    if ((m_used + 1) * 2 > m_entries.size()) {
        Grow();
    }
    std::size_t at = Home(address);
    while (m_entries[at].count != 0 && m_entries[at].address != address) {
        at = (at + 1) & (m_entries.size() - 1);
    }
    Group& group = m_entries[at];
    if (group.count == 0) {
        group.address = address;
        group.head = kNoSlot;
        ++m_used;
    }
    return group;
}

const AddressGroups::Group* AddressGroups::Find(std::uint32_t address) const {
    if (m_entries.empty()) {
        return nullptr;
    }
    std::size_t at = Home(address);
    while (m_entries[at].count != 0) {
        if (m_entries[at].address == address) {
            return &m_entries[at];
        }
        at = (at + 1) & (m_entries.size() - 1);
    }
    return nullptr;
}

void AddressGroups::Grow() {
    std::vector<Group> old = std::move(m_entries);
    m_entries.assign(old.empty() ? 64 : old.size() * 2, Group{});
    for (const Group& group : old) {
        if (group.count == 0) {
            continue;
        }
        std::size_t at = Home(group.address);
        while (m_entries[at].count != 0) {
            at = (at + 1) & (m_entries.size() - 1);
        }
        m_entries[at] = group;
    }
}

}  // namespace velmora
