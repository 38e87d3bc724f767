#include "onvif/device_reply_facts.h"

#include <type_traits>

namespace velmora::onvif {
namespace {

void ApplyInterfaces(OnvifFacts& facts, const NetworkInterfacesReply& reply) {
    for (const NetworkInterfaceReply& card : reply.interfaces) {
        if (!card.enabled || !card.address) {
            continue;
        }
        if (card.mac) {
            facts.mac = card.mac;
            facts.macFromNeighbours = false;
        }
        facts.address = card.address;
        facts.prefixLength = card.prefixLength;
        facts.dhcp = card.dhcp;
        return;
    }
}

}  // namespace

void ApplyDeviceReply(OnvifFacts& facts, const DeviceReply& reply, std::int64_t ourUtcSeconds) {
    std::visit(
        [&](const auto& said) {
            using Said = std::decay_t<decltype(said)>;
            if constexpr (std::is_same_v<Said, DateTimeReply>) {
                facts.clockOffsetS = said.deviceUtcSeconds - ourUtcSeconds;
            } else if constexpr (std::is_same_v<Said, HostnameReply>) {
                facts.hostname = said.name;
            } else if constexpr (std::is_same_v<Said, DeviceInformationReply>) {
                facts.maker = said.manufacturer;
                facts.model = said.model;
                facts.firmware = said.firmwareVersion;
                facts.serial = said.serialNumber;
                facts.hardwareId = said.hardwareId;
            } else if constexpr (std::is_same_v<Said, NetworkInterfacesReply>) {
                ApplyInterfaces(facts, said);
            } else if constexpr (std::is_same_v<Said, DnsReply>) {
                facts.dns1 =
                    said.servers.size() > 0 ? std::optional(said.servers[0]) : std::nullopt;
                facts.dns2 =
                    said.servers.size() > 1 ? std::optional(said.servers[1]) : std::nullopt;
            } else if constexpr (std::is_same_v<Said, GatewayReply>) {
                if (!said.gateways.empty()) {
                    facts.gateway = said.gateways.front();
                }
            } else if constexpr (std::is_same_v<Said, NtpReply>) {
                facts.ntp = said.servers;
            }
        },
        reply);
}

}  // namespace velmora::onvif
