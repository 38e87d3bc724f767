#include "camsim/address_blocks.h"

#include <initializer_list>

namespace velmora::camsim {

std::uint32_t ToHostOrder(const Ipv4Address& address) {
    return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
           (std::uint32_t{address[2]} << 8) | address[3];
}

Ipv4Address FromHostOrder(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::optional<AddressBlock> BlockOf(const Ipv4Address& address) {
    const std::uint32_t value = ToHostOrder(address);
    for (const AddressBlock& block : {kLoopbackBlock, kBenchmarkBlock, kLinkLocalBlock}) {
        if (value >= block.first && value <= block.last) {
            return block;
        }
    }
    return std::nullopt;
}

bool AddressScope::Allows(const Ipv4Address& address) const {
    const auto block = BlockOf(address);
    return block && (block->loopback || testNetwork);
}

}  // namespace velmora::camsim
