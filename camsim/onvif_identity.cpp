#include "camsim/onvif_identity.h"

#include <array>
#include <bit>
#include <cstdio>

#include "camsim/address_blocks.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

std::string MacHex(const MacAddress& mac) {
    std::string hex;
    for (const std::uint8_t byte : mac) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace

OnvifIdentity IdentityOf(const SimCamera& camera, std::size_t index, bool staleXaddr) {
    static constexpr std::array<std::string_view, 3> kModels = {"VS-2100", "VS-3200", "VS-4400"};
    const SearchPacket& record = camera.record;
    OnvifIdentity identity;
    identity.address = camera.address;
    identity.xaddrHost = staleXaddr ? kStaleHost : camera.address;
    identity.httpPort = static_cast<std::uint16_t>(record.httpPort());
    identity.mac = record.macAddress();
    const std::string hex = MacHex(identity.mac);
    // A fixed version-4 form whose last group is the MAC: one MAC, one endpoint.
    identity.endpoint = "urn:uuid:6d2c3a8e-5b1f-4c2a-9e07-" + hex;
    identity.name = "camera-" + std::to_string(index);
    identity.model = std::string(kModels[identity.mac[5] % kModels.size()]);
    identity.location = "lab";
    identity.firmware = record.firmwareVersion();
    identity.serial = "VS" + hex;
    identity.hardwareId = identity.model + "-r1";
    identity.hostname = "vscam-" + hex;
    identity.prefixLength = std::popcount(ToHostOrder(record.netMask()));
    identity.gateway = record.gateway();
    identity.dns1 = record.dns1();
    identity.dns2 = record.dns2();
    identity.dhcp = record.hasModeFlag(MODE_DHCP);
    return identity;
}

std::string XAddr(const OnvifIdentity& identity, std::string_view path) {
    return "http://" + FormatDottedAddress(identity.xaddrHost) + ":" +
           std::to_string(identity.httpPort) + std::string(path);
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Controls XML cannot carry at all.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
        }
    }
    return out;
}

}  // namespace velmora::camsim
