#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::camsim {

// SHA-256 fed in pieces, so an upload is hashed as it arrives.
class Sha256 final {
  public:
    Sha256();
    void Update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> Finish();
    // Lower-case hexadecimal of Finish().
    std::string FinishHex();

  private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

}  // namespace velmora::camsim
