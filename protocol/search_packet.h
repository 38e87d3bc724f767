#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora {

using Ipv4Address = std::array<std::uint8_t, 4>;  // wire order: first dotted octet first
using MacAddress = std::array<std::uint8_t, 6>;

// A MAC as one number, the key of the hashes that find a camera by its MAC.
constexpr std::uint64_t MacKey(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : mac) {
        key = (key << 8) | byte;
    }
    return key;
}

// Operation codes of byte 0.
enum PacketOp : std::uint8_t {
    PKT_ANSWER = 2,
    PKT_ACK = 3,
    PKT_IP_CHANGE = 4,
    PKT_REBOOT = 8,
    PKT_MAC_CHANGE = 11,
    PKT_AUTO_IP = 12,
    PKT_DHCP = 13,
    PKT_SEARCH = 14,
    PKT_UPDATE_NOTICE = 15,
    PKT_FACTORY_SET = 16,
};

// Bits of the big-endian mode-flag word.
enum ModeFlag : std::uint32_t {
    MODE_AUTO_IP = 1,
    MODE_DHCP = 2,
};

// Where each IPv4 field lives in the record.
enum class Ipv4Field : std::size_t {
    kIpAddress = 12,
    kNewIpAddress = 32,
    kNetMask = 36,
    kGateway = 40,
    kDns1 = 44,
    kDns2 = 48,
};

namespace packet_offset {
inline constexpr std::size_t kOp = 0;
inline constexpr std::size_t kSubOp = 1;
inline constexpr std::size_t kTag = 4;
inline constexpr std::size_t kMagic = 8;
inline constexpr std::size_t kMacAddress = 16;
inline constexpr std::size_t kHttpPort = 64;
inline constexpr std::size_t kRtspPort = 196;
inline constexpr std::size_t kFirmwareVersion = 200;
inline constexpr std::size_t kModeFlags = 221;
inline constexpr std::size_t kNewMacAddress = 225;
inline constexpr std::size_t kRunTime = 231;
}  // namespace packet_offset

inline constexpr std::size_t kPacketSize = 235;
inline constexpr std::size_t kShortPacketSize = 231;
inline constexpr std::size_t kFirmwareVersionSize = 21;
inline constexpr std::array<std::uint8_t, 4> kMagic = {'s', 't', 'r', 'x'};

// The one 235-byte record of the discovery protocol, read and written at fixed
// offsets so that no compiler layout is relied on.
class SearchPacket final {
  public:
    using Bytes = std::array<std::uint8_t, kPacketSize>;

    SearchPacket() : m_bytes{} {}
    explicit SearchPacket(const Bytes& bytes) : m_bytes(bytes) {}

    // A received datagram: only 235 or 231 bytes make a record; a short one is
    // padded with four zero bytes (its run time reads 0, and carriesRunTime()
    // says that it was never sent).
    static std::optional<SearchPacket> FromDatagram(std::span<const std::uint8_t> datagram);
    static bool IsAcceptedLength(std::size_t length) {
        return length == kPacketSize || length == kShortPacketSize;
    }

    static SearchPacket MakeSearchRequest(std::uint32_t tickCount);
    // The acknowledgement of this answer, in place: only the op changes.
    void MakeAcknowledgement() { setOp(PKT_ACK); }

    // Turns this record into a request in place: IP change, MAC change, Auto IP
    // and DHCP also set byte 1 to 1; reboot, factory set and the update notice
    // change byte 0 only.
    void WriteRequestOp(PacketOp op);

    const Bytes& bytes() const { return m_bytes; }
    std::span<const std::uint8_t> span() const { return m_bytes; }

    std::uint8_t op() const { return m_bytes[packet_offset::kOp]; }
    void setOp(std::uint8_t op) { m_bytes[packet_offset::kOp] = op; }
    std::uint8_t subOp() const { return m_bytes[packet_offset::kSubOp]; }
    void setSubOp(std::uint8_t subOp) { m_bytes[packet_offset::kSubOp] = subOp; }

    std::uint32_t tag() const { return ReadBe32(packet_offset::kTag); }
    void setTag(std::uint32_t tag) { WriteBe32(packet_offset::kTag, tag); }
    bool hasMagic() const;
    // An answer the camera table may list: op 2 and the magic.
    bool isValidAnswer() const { return op() == PKT_ANSWER && hasMagic(); }

    Ipv4Address address(Ipv4Field field) const {
        Ipv4Address address;
        std::copy_n(m_bytes.begin() + static_cast<std::size_t>(field), address.size(),
                    address.begin());
        return address;
    }
    void setAddress(Ipv4Field field, const Ipv4Address& address);
    Ipv4Address ipAddress() const { return address(Ipv4Field::kIpAddress); }
    Ipv4Address newIpAddress() const { return address(Ipv4Field::kNewIpAddress); }
    Ipv4Address netMask() const { return address(Ipv4Field::kNetMask); }
    Ipv4Address gateway() const { return address(Ipv4Field::kGateway); }
    Ipv4Address dns1() const { return address(Ipv4Field::kDns1); }
    Ipv4Address dns2() const { return address(Ipv4Field::kDns2); }

    MacAddress macAddress() const { return ReadMac(packet_offset::kMacAddress); }
    void setMacAddress(const MacAddress& mac) { WriteMac(packet_offset::kMacAddress, mac); }
    MacAddress newMacAddress() const { return ReadMac(packet_offset::kNewMacAddress); }
    void setNewMacAddress(const MacAddress& mac) { WriteMac(packet_offset::kNewMacAddress, mac); }

    std::uint32_t httpPort() const { return ReadBe32(packet_offset::kHttpPort); }
    void setHttpPort(std::uint32_t port) { WriteBe32(packet_offset::kHttpPort, port); }
    std::uint32_t rtspPort() const { return ReadBe32(packet_offset::kRtspPort); }
    void setRtspPort(std::uint32_t port) { WriteBe32(packet_offset::kRtspPort, port); }
    std::uint32_t runTime() const { return ReadBe32(packet_offset::kRunTime); }
    void setRunTime(std::uint32_t seconds) { WriteBe32(packet_offset::kRunTime, seconds); }

    std::uint32_t modeFlags() const { return ReadBe32(packet_offset::kModeFlags); }
    void setModeFlags(std::uint32_t flags) { WriteBe32(packet_offset::kModeFlags, flags); }
    bool hasModeFlag(ModeFlag flag) const { return (modeFlags() & flag) != 0; }
    // Only the named bit changes; every other bit keeps the camera's value.
    void setModeFlag(ModeFlag flag, bool on);

    // The stored version bytes up to the first zero byte, or all 21.
    std::string firmwareVersion() const;
    // Writes the text cut to 21 bytes, zero-filled after it.
    void setFirmwareVersion(std::string_view text);

    // False for a 231-byte answer: its run time is padding, not a reading.
    bool carriesRunTime() const { return !m_short; }

    // The same bytes; how the answer came is not part of the record's value.
    friend bool operator==(const SearchPacket& a, const SearchPacket& b) {
        return a.m_bytes == b.m_bytes;
    }

  private:
    // In the header: every answer of a search reads its fields several times.
    std::uint32_t ReadBe32(std::size_t offset) const {
        return (std::uint32_t{m_bytes[offset]} << 24) | (std::uint32_t{m_bytes[offset + 1]} << 16) |
               (std::uint32_t{m_bytes[offset + 2]} << 8) | std::uint32_t{m_bytes[offset + 3]};
    }
    void WriteBe32(std::size_t offset, std::uint32_t value);
    MacAddress ReadMac(std::size_t offset) const {
        MacAddress mac;
        std::copy_n(m_bytes.begin() + offset, mac.size(), mac.begin());
        return mac;
    }
    void WriteMac(std::size_t offset, const MacAddress& mac);

    Bytes m_bytes;
    bool m_short = false;
};

}  // namespace velmora
