#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cameras/onvif_facts.h"

namespace velmora {

// One device's ONVIF facts as the directory keeps them: every text in one
// buffer, the rest in place, so a hundred thousand cameras do not pay a
// dozen string headers each. Unpack() gives the facts back as they were
// (a text past 4 KiB is cut, a list item's line breaks become spaces).
class PackedOnvifFacts final {
  public:
    PackedOnvifFacts() = default;
    explicit PackedOnvifFacts(const OnvifFacts& facts);

    OnvifFacts Unpack() const;
    std::string_view endpoint() const { return Text(kEndpoint); }
    std::string_view maker() const { return Text(kMaker); }
    std::string_view model() const { return Text(kModel); }
    bool staleXaddr() const { return m_staleXaddr; }

  private:
    enum Field : std::uint8_t {
        kEndpoint,
        kXaddrs,  // the XAddrs but the one used, one a line
        kScopeName,
        kScopeHardware,
        kScopeLocation,
        kDeviceService,
        kHostname,
        kMaker,
        kModel,
        kFirmware,
        kSerial,
        kHardwareId,
        kNtp,  // one a line
        kProblem,
        kFieldCount,
    };
    std::string_view Text(Field field) const;

    std::string m_text;
    std::array<std::uint16_t, kFieldCount> m_ends{};
    std::uint32_t m_metadataVersion = 0;
    std::optional<std::int64_t> m_clockOffsetS;
    std::optional<MacAddress> m_mac;
    std::optional<Ipv4Address> m_address, m_gateway, m_dns1, m_dns2;
    std::optional<std::uint8_t> m_prefixLength;
    std::optional<bool> m_dhcp;
    std::uint16_t m_httpPort = 0;
    std::uint8_t m_servicePlace = kNoPlace;  // where the used XAddr stood among them
    OnvifAccess m_access = OnvifAccess::kUnreachable;
    bool m_staleXaddr = false;
    bool m_macFromNeighbours = false;

    static constexpr std::uint8_t kNoPlace = 0xff;
};

}  // namespace velmora
