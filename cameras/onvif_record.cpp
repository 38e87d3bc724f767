#include "cameras/onvif_record.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "protocol/ipv4_subnet.h"

namespace velmora {
namespace {

constexpr std::uint8_t kEndpointKeyByte = 0x03;  // group and local bits

Ipv4Address MaskOfPrefix(std::uint8_t prefix) {
    const std::uint32_t bits =
        prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min<int>(prefix, 32));
    return AddressFromValue(bits);
}

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

SearchPacket RecordOfOnvif(const OnvifSighting& sighting, const MacAddress& mac) {
    const OnvifFacts& facts = sighting.facts;
    std::array<std::uint8_t, kShortPacketSize> bytes{};
    bytes[packet_offset::kOp] = PKT_ANSWER;
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin() + packet_offset::kMagic);
    SearchPacket record = *SearchPacket::FromDatagram(bytes);
    record.setMacAddress(mac);
    record.setAddress(Ipv4Field::kIpAddress, facts.address.value_or(sighting.source));
    if (facts.prefixLength) {
        record.setAddress(Ipv4Field::kNetMask, MaskOfPrefix(*facts.prefixLength));
    }
    record.setAddress(Ipv4Field::kGateway, facts.gateway.value_or(Ipv4Address{}));
    record.setAddress(Ipv4Field::kDns1, facts.dns1.value_or(Ipv4Address{}));
    record.setAddress(Ipv4Field::kDns2, facts.dns2.value_or(Ipv4Address{}));
    record.setHttpPort(facts.httpPort);
    record.setFirmwareVersion(facts.firmware);
    record.setModeFlag(MODE_DHCP, facts.dhcp.value_or(false));
    return record;
}

MacAddress EndpointKey(std::string_view endpoint, std::uint32_t attempt) {
    const std::uint64_t bits = (Fnv1a(endpoint) + attempt) & 0xFF'FFFF'FFFFULL;
    MacAddress key{kEndpointKeyByte};
    for (std::size_t i = 1; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(bits >> (8 * (key.size() - 1 - i)));
    }
    return key;
}

void ShowOnvifTexts(CameraRowTexts& texts, const OnvifFacts& facts, bool endpointKeyed) {
    texts[static_cast<std::size_t>(CameraColumn::kFirmware)] = facts.firmware;
    texts[static_cast<std::size_t>(CameraColumn::kSource)] = FormatSourceCell(false, true);
    if (endpointKeyed) {
        texts[static_cast<std::size_t>(CameraColumn::kMac)] = kMacUnknownCell;
    }
}

bool IsEndpointKey(const MacAddress& mac) {
    return mac[0] == kEndpointKeyByte;
}

}  // namespace velmora
