#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace velmora {

// Values in chunks of a fixed size that never move once stored: growing
// copies nothing, and the chunks are small enough for the allocator to hand
// the same memory to the next search instead of mapping fresh pages.
template <typename T, std::size_t kChunk = 256>
class ChunkedStore final {
  public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return (*m_chunks[i / kChunk])[i % kChunk]; }
    const T& operator[](std::size_t i) const { return (*m_chunks[i / kChunk])[i % kChunk]; }
    // A fresh value: chunks are made whole and never reused after a clear.
    T& emplace_back() {
        if (m_size == m_chunks.size() * kChunk) {
            m_chunks.push_back(std::make_unique<std::array<T, kChunk>>());
        }
        return (*this)[m_size++];
    }
    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

    class Iterator final {
      public:
        Iterator(const ChunkedStore& store, std::size_t at) : m_store(&store), m_at(at) {}
        const T& operator*() const { return (*m_store)[m_at]; }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

      private:
        const ChunkedStore* m_store;
        std::size_t m_at;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, m_size}; }

  private:
    std::vector<std::unique_ptr<std::array<T, kChunk>>> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace velmora
