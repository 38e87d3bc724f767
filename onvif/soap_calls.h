#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/search_packet.h"

namespace velmora::onvif {

// The Device Management calls used to describe a device.
enum class DeviceCall : std::uint8_t {
    kGetSystemDateAndTime,  // open to anyone
    kGetHostname,           // open to anyone
    kGetDeviceInformation,
    kGetNetworkInterfaces,
    kGetDNS,
    kGetNetworkDefaultGateway,
    kGetNTP,
};

// A reply body larger than this is not read on.
inline constexpr std::size_t kMaxSoapReply = 256 * 1024;

// WS-Security UsernameToken with PasswordDigest. `created` is in the
// device's clock (ours plus the offset read from GetSystemDateAndTime),
// "YYYY-MM-DDThh:mm:ssZ"; `nonce` raw bytes (16 random).
struct UsernameToken {
    std::string username;
    std::string password;  // used for the digest only, never written out
    std::string nonce;
    std::string created;
};

// "GetSystemDateAndTime", ...: the operation's name, as problems and action URIs give it.
std::string_view DeviceCallName(DeviceCall call);

// The SOAP 1.2 envelope of one call, with a Security header when a token is given.
std::string MakeDeviceRequest(DeviceCall call, const UsernameToken* token = nullptr);
// Base64(SHA-1(nonce + created + password)).
std::string PasswordDigest(const std::string& nonce, const std::string& created,
                           const std::string& password);

struct DateTimeReply {
    std::int64_t deviceUtcSeconds = 0;  // seconds since 1970 in the device's UTC clock
};
struct HostnameReply {
    std::string name;
};
struct DeviceInformationReply {
    std::string manufacturer, model, firmwareVersion, serialNumber, hardwareId;
};
struct NetworkInterfaceReply {
    std::string token;
    bool enabled = true;
    std::optional<MacAddress> mac;
    std::optional<Ipv4Address> address;  // manual, or else from DHCP
    std::optional<std::uint8_t> prefixLength;
    bool dhcp = false;
};
struct NetworkInterfacesReply {
    std::vector<NetworkInterfaceReply> interfaces;
};
struct DnsReply {
    bool fromDhcp = false;
    std::vector<Ipv4Address> servers;
};
struct GatewayReply {
    std::vector<Ipv4Address> gateways;
};
struct NtpReply {
    bool fromDhcp = false;
    std::vector<std::string> servers;  // names or addresses as sent
};

// A SOAP Fault; notAuthorized when its subcode is ter:NotAuthorized (or the
// HTTP status was 401).
struct SoapFault {
    std::string code, subcode, reason;
    bool notAuthorized = false;
};
// Why a reply was not read.
enum class SoapDrop : std::uint8_t { kOversized, kDoctype, kMalformed, kUnexpected };

using DeviceReply = std::variant<DateTimeReply, HostnameReply, DeviceInformationReply,
                                 NetworkInterfacesReply, DnsReply, GatewayReply, NtpReply>;
using SoapRead = std::variant<DeviceReply, SoapFault, SoapDrop>;

// Reads the reply body of `call` (an HTTP 200, or a 400/500 that carries a Fault).
SoapRead ReadDeviceReply(DeviceCall call, std::span<const std::uint8_t> body);

}  // namespace velmora::onvif
