#include "protocol/search_packet.h"

#include <algorithm>
#include <cstring>

namespace velmora {

std::optional<SearchPacket> SearchPacket::FromDatagram(std::span<const std::uint8_t> datagram) {
    if (!IsAcceptedLength(datagram.size())) {
        return std::nullopt;
    }
    SearchPacket packet;
    std::copy(datagram.begin(), datagram.end(), packet.m_bytes.begin());
    packet.m_short = datagram.size() == kShortPacketSize;
    return packet;
}

SearchPacket SearchPacket::MakeSearchRequest(std::uint32_t tickCount) {
    SearchPacket packet;
    packet.setOp(PKT_SEARCH);
    packet.setTag(tickCount);
    std::copy(kMagic.begin(), kMagic.end(), packet.m_bytes.begin() + packet_offset::kMagic);
    return packet;
}

void SearchPacket::WriteRequestOp(PacketOp op) {
    setOp(op);
    switch (op) {
        case PKT_IP_CHANGE:
        case PKT_MAC_CHANGE:
        case PKT_AUTO_IP:
        case PKT_DHCP:
            setSubOp(1);
            break;
        default:
            break;
    }
}

bool SearchPacket::hasMagic() const {
    return std::equal(kMagic.begin(), kMagic.end(), m_bytes.begin() + packet_offset::kMagic);
}

void SearchPacket::setAddress(Ipv4Field field, const Ipv4Address& address) {
    std::copy(address.begin(), address.end(), m_bytes.begin() + static_cast<std::size_t>(field));
}

void SearchPacket::setModeFlag(ModeFlag flag, bool on) {
    const std::uint32_t flags = modeFlags();
    setModeFlags(on ? (flags | flag) : (flags & ~static_cast<std::uint32_t>(flag)));
}

std::string SearchPacket::firmwareVersion() const {
    const auto* begin = m_bytes.data() + packet_offset::kFirmwareVersion;
    const auto* end = std::find(begin, begin + kFirmwareVersionSize, std::uint8_t{0});
    return std::string(begin, end);
}

void SearchPacket::setFirmwareVersion(std::string_view text) {
    auto* begin = m_bytes.data() + packet_offset::kFirmwareVersion;
    std::fill_n(begin, kFirmwareVersionSize, std::uint8_t{0});
    std::memcpy(begin, text.data(), std::min(text.size(), kFirmwareVersionSize));
}

void SearchPacket::WriteBe32(std::size_t offset, std::uint32_t value) {
    m_bytes[offset] = static_cast<std::uint8_t>(value >> 24);
    m_bytes[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    m_bytes[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    m_bytes[offset + 3] = static_cast<std::uint8_t>(value);
}

void SearchPacket::WriteMac(std::size_t offset, const MacAddress& mac) {
    std::copy(mac.begin(), mac.end(), m_bytes.begin() + offset);
}

}  // namespace velmora
