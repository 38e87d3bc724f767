#include "cameras/flat_index.h"

namespace velmora {
namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::size_t FlatIndex::Home(std::uint64_t key) const {
    // Fibonacci hashing spreads MACs and addresses that differ in a few bits.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (m_slots.size() - 1);
}

std::uint32_t FlatIndex::Find(std::uint64_t key) const {
    if (key == 0) {
        return m_hasZero ? m_zeroValue : kAbsent;
    }
    if (m_slots.empty()) {
        return kAbsent;
    }
    for (std::size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
        if (m_slots[at].key == key) {
            return m_slots[at].value;
        }
        if (m_slots[at].key == 0) {
            return kAbsent;
        }
    }
}

std::uint32_t& FlatIndex::FindOrAdd(std::uint64_t key, std::uint32_t value) {
    if (key == 0) {
        if (!m_hasZero) {
            m_hasZero = true;
            m_zeroValue = value;
            ++m_size;
        }
        return m_zeroValue;
    }
    if ((m_size + 1) * 2 > m_slots.size()) {
        Grow();
    }
    for (std::size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
        if (m_slots[at].key == key) {
            return m_slots[at].value;
        }
        if (m_slots[at].key == 0) {
            m_slots[at] = {key, value};
            ++m_size;
            return m_slots[at].value;
        }
    }
}

void FlatIndex::Grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.key != 0) {
            for (std::size_t at = Home(slot.key);; at = (at + 1) & (m_slots.size() - 1)) {
                if (m_slots[at].key == 0) {
                    m_slots[at] = slot;
                    break;
                }
            }
        }
    }
}

void FlatIndex::Clear() {
    m_slots.clear();
    m_size = 0;
    m_hasZero = false;
}

}  // namespace velmora
