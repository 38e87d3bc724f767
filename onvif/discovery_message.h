#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace velmora::onvif {

// WS-Discovery 2005/04 over SOAP 1.2 / UDP, as ONVIF uses it.
inline constexpr std::uint16_t kDiscoveryPort = 3702;
inline constexpr const char* kDiscoveryGroup = "239.255.255.250";
// Larger datagrams are dropped unread: SOAP-over-UDP caps a message at 64 KiB.
inline constexpr std::size_t kMaxDiscoveryMessage = 65536;

// A Probe for tds:Device and dn:NetworkVideoTransmitter with this
// wsa:MessageID ("urn:uuid:..."), as UTF-8 bytes.
std::string MakeProbe(const std::string& messageId);

enum class DiscoveryKind : std::uint8_t { kProbeMatches, kHello, kBye };

struct DiscoveryMatch {
    std::string endpoint;             // wsa:EndpointReference/wsa:Address
    std::vector<std::string> types;   // QNames as sent
    std::vector<std::string> scopes;  // URIs, split on white space
    std::vector<std::string> xaddrs;  // URIs, split on white space
    std::uint32_t metadataVersion = 0;
};

struct DiscoveryMessage {
    DiscoveryKind kind = DiscoveryKind::kProbeMatches;
    std::string messageId;
    std::string relatesTo;                // ProbeMatches: the Probe's MessageID
    std::vector<DiscoveryMatch> matches;  // Hello and Bye carry one
};

// Why a datagram was dropped; each is counted.
enum class DiscoveryDrop : std::uint8_t {
    kOversized,  // more than kMaxDiscoveryMessage bytes
    kDoctype,    // any DTD: SOAP forbids one, and entities would be expanded
    kMalformed,  // not well-formed XML, or not a SOAP 1.2 envelope
    kForeign,    // well-formed SOAP, but not a ProbeMatches, Hello or Bye
};

using DiscoveryRead = std::variant<DiscoveryMessage, DiscoveryDrop>;

// Reads one datagram (the whole length as sent, so oversize is seen).
DiscoveryRead ReadDiscoveryMessage(std::span<const std::uint8_t> datagram);

// "onvif://www.onvif.org/name/Front%20door" -> "Front door" for the given
// category ("name", "hardware", "location"); empty when absent.
std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& category);

}  // namespace velmora::onvif
