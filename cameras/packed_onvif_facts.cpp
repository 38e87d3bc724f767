#include "cameras/packed_onvif_facts.h"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

// 14 texts of at most this many bytes stay below the 16-bit ends.
constexpr std::size_t kMaxText = 4096;

void Append(std::string& text, std::string_view part) {
    text.append(part.substr(0, kMaxText));
}

std::string Lines(const std::vector<std::string>& items, std::size_t skip) {
    std::string lines;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == skip) {
            continue;
        }
        if (!lines.empty()) {
            lines += '\n';
        }
        std::string item = items[i];
        std::replace(item.begin(), item.end(), '\n', ' ');
        lines += item;
    }
    return lines;
}

std::vector<std::string> Split(std::string_view lines) {
    std::vector<std::string> items;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        items.emplace_back(lines.substr(0, end));
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
    }
    return items;
}

}  // namespace

PackedOnvifFacts::PackedOnvifFacts(const OnvifFacts& facts)
    : m_metadataVersion(facts.metadataVersion),
      m_clockOffsetS(facts.clockOffsetS),
      m_mac(facts.mac),
      m_address(facts.address),
      m_gateway(facts.gateway),
      m_dns1(facts.dns1),
      m_dns2(facts.dns2),
      m_prefixLength(facts.prefixLength),
      m_dhcp(facts.dhcp),
      m_httpPort(facts.httpPort),
      m_access(facts.access),
      m_staleXaddr(facts.staleXaddr),
      m_macFromNeighbours(facts.macFromNeighbours) {
    const auto used = std::find(facts.xaddrs.begin(), facts.xaddrs.end(), facts.deviceService);
    std::size_t skip = static_cast<std::size_t>(-1);
    if (!facts.deviceService.empty() && used != facts.xaddrs.end() &&
        used - facts.xaddrs.begin() < kNoPlace) {
        skip = static_cast<std::size_t>(used - facts.xaddrs.begin());
        m_servicePlace = static_cast<std::uint8_t>(skip);
    }
    const std::string xaddrs = Lines(facts.xaddrs, skip);
    const std::string ntp = Lines(facts.ntp, static_cast<std::size_t>(-1));
    const std::array<std::string_view, kFieldCount> parts = {facts.endpoint,
                                                             xaddrs,
                                                             facts.scopeName,
                                                             facts.scopeHardware,
                                                             facts.scopeLocation,
                                                             facts.deviceService,
                                                             facts.hostname,
                                                             facts.maker,
                                                             facts.model,
                                                             facts.firmware,
                                                             facts.serial,
                                                             facts.hardwareId,
                                                             ntp,
                                                             facts.problem};
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        length += std::min(part.size(), kMaxText);
    }
    m_text.reserve(length);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        Append(m_text, parts[field]);
        m_ends[field] = static_cast<std::uint16_t>(m_text.size());
    }
    m_text.shrink_to_fit();
}

std::string_view PackedOnvifFacts::Text(Field field) const {
    const std::size_t begin = field == 0 ? 0 : m_ends[field - 1];
    return std::string_view(m_text).substr(begin, m_ends[field] - begin);
}

OnvifFacts PackedOnvifFacts::Unpack() const {
    OnvifFacts facts;
    facts.endpoint = Text(kEndpoint);
    facts.xaddrs = Split(Text(kXaddrs));
    facts.scopeName = Text(kScopeName);
    facts.scopeHardware = Text(kScopeHardware);
    facts.scopeLocation = Text(kScopeLocation);
    facts.metadataVersion = m_metadataVersion;
    facts.deviceService = Text(kDeviceService);
    if (m_servicePlace != kNoPlace) {
        const auto place = std::min<std::size_t>(m_servicePlace, facts.xaddrs.size());
        facts.xaddrs.insert(facts.xaddrs.begin() + static_cast<std::ptrdiff_t>(place),
                            facts.deviceService);
    }
    facts.staleXaddr = m_staleXaddr;
    facts.httpPort = m_httpPort;
    facts.access = m_access;
    facts.clockOffsetS = m_clockOffsetS;
    facts.hostname = Text(kHostname);
    facts.maker = Text(kMaker);
    facts.model = Text(kModel);
    facts.firmware = Text(kFirmware);
    facts.serial = Text(kSerial);
    facts.hardwareId = Text(kHardwareId);
    facts.mac = m_mac;
    facts.macFromNeighbours = m_macFromNeighbours;
    facts.address = m_address;
    facts.prefixLength = m_prefixLength;
    facts.dhcp = m_dhcp;
    facts.gateway = m_gateway;
    facts.dns1 = m_dns1;
    facts.dns2 = m_dns2;
    facts.ntp = Split(Text(kNtp));
    facts.problem = Text(kProblem);
    return facts;
}

}  // namespace velmora
