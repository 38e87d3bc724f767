#include "onvif/soap_reply_parts.h"
#include "protocol/address_text.h"

namespace velmora::onvif {
namespace {

// More than any device has; a longer list is cut, not refused.
constexpr std::size_t kMaxInterfaces = 16;
constexpr std::size_t kMaxServers = 8;
constexpr std::size_t kMaxName = 255;  // a DNS name's length

const XmlElement* Path(const XmlElement* element, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (element == nullptr) {
            return nullptr;
        }
        element = element->Child(ns::kSchema, name);
    }
    return element;
}

std::optional<bool> SchemaBool(const XmlElement* parent, std::string_view local) {
    return parent == nullptr ? std::nullopt : ReadXmlBool(SchemaText(*parent, local));
}

struct Assigned {
    std::optional<Ipv4Address> address;
    std::optional<std::uint8_t> prefixLength;
};

Assigned ReadAssigned(const XmlElement* entry) {
    if (entry == nullptr) {
        return {};
    }
    Assigned assigned{ParseStrictAddress(SchemaText(*entry, "Address")), std::nullopt};
    if (const auto prefix = ReadXmlNumber(SchemaText(*entry, "PrefixLength"), 32)) {
        assigned.prefixLength = static_cast<std::uint8_t>(*prefix);
    }
    return assigned;
}

NetworkInterfaceReply ReadInterface(const XmlElement& element) {
    NetworkInterfaceReply card;
    card.token = element.Attribute("token").substr(0, kMaxName);
    card.enabled = SchemaBool(&element, "Enabled").value_or(true);
    if (const XmlElement* info = Path(&element, {"Info"})) {
        card.mac = ParseStrictMac(SchemaText(*info, "HwAddress"));
    }
    const XmlElement* ipv4 = Path(&element, {"IPv4"});
    const XmlElement* config = Path(ipv4, {"Config"});
    if (config == nullptr || !SchemaBool(ipv4, "Enabled").value_or(true)) {
        return card;
    }
    card.dhcp = SchemaBool(config, "DHCP").value_or(false);
    // The address in effect: the leased one while DHCP is on, else the first manual one.
    const Assigned manual = ReadAssigned(Path(config, {"Manual"}));
    const Assigned leased = ReadAssigned(Path(config, {"FromDHCP"}));
    const Assigned& used = card.dhcp && leased.address ? leased : manual.address ? manual : leased;
    card.address = used.address;
    card.prefixLength = used.address ? used.prefixLength : std::nullopt;
    return card;
}

// The entries in effect: those from DHCP while it is used, else the manual ones.
std::vector<const XmlElement*> InEffect(const XmlElement& info, bool fromDhcp,
                                        std::string_view leased, std::string_view manual) {
    return info.Children(ns::kSchema, fromDhcp ? leased : manual);
}

}  // namespace

std::string SchemaText(const XmlElement& parent, std::string_view local) {
    const XmlElement* child = parent.Child(ns::kSchema, local);
    return child == nullptr ? std::string{} : std::string(child->TrimmedText());
}

std::optional<DeviceReply> ReadNetworkInterfaces(const XmlElement& response) {
    NetworkInterfacesReply reply;
    for (const XmlElement* element : response.Children(ns::kDevice, "NetworkInterfaces")) {
        if (reply.interfaces.size() == kMaxInterfaces) {
            break;
        }
        reply.interfaces.push_back(ReadInterface(*element));
    }
    return reply;
}

std::optional<DeviceReply> ReadDns(const XmlElement& response) {
    const XmlElement* info = response.Child(ns::kDevice, "DNSInformation");
    if (info == nullptr) {
        return std::nullopt;
    }
    DnsReply reply;
    reply.fromDhcp = SchemaBool(info, "FromDHCP").value_or(false);
    for (const XmlElement* entry : InEffect(*info, reply.fromDhcp, "DNSFromDHCP", "DNSManual")) {
        const auto address = ParseStrictAddress(SchemaText(*entry, "IPv4Address"));
        if (address && reply.servers.size() < kMaxServers) {
            reply.servers.push_back(*address);
        }
    }
    return reply;
}

std::optional<DeviceReply> ReadGateway(const XmlElement& response) {
    const XmlElement* gateway = response.Child(ns::kDevice, "NetworkGateway");
    if (gateway == nullptr) {
        return std::nullopt;
    }
    GatewayReply reply;
    for (const XmlElement* entry : gateway->Children(ns::kSchema, "IPv4Address")) {
        const auto address = ParseStrictAddress(entry->TrimmedText());
        if (address && reply.gateways.size() < kMaxServers) {
            reply.gateways.push_back(*address);
        }
    }
    return reply;
}

std::optional<DeviceReply> ReadNtp(const XmlElement& response) {
    const XmlElement* info = response.Child(ns::kDevice, "NTPInformation");
    if (info == nullptr) {
        return std::nullopt;
    }
    NtpReply reply;
    reply.fromDhcp = SchemaBool(info, "FromDHCP").value_or(false);
    for (const XmlElement* entry : InEffect(*info, reply.fromDhcp, "NTPFromDHCP", "NTPManual")) {
        std::string server = SchemaText(*entry, "DNSname");
        if (server.empty()) {
            server = SchemaText(*entry, "IPv4Address");
        }
        if (!server.empty() && server.size() <= kMaxName && reply.servers.size() < kMaxServers) {
            reply.servers.push_back(std::move(server));
        }
    }
    return reply;
}

}  // namespace velmora::onvif
