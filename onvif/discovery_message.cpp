#include "onvif/discovery_message.h"

#include <cctype>
#include <optional>

#include "onvif/xml_reading.h"
#include "protocol/address_text.h"

namespace velmora::onvif {
namespace {

// Bounds on what one datagram may make us hold.
constexpr std::size_t kMaxMatches = 64;
constexpr std::size_t kMaxScopes = 64;
constexpr std::size_t kMaxXaddrs = 16;
constexpr std::size_t kMaxTypes = 16;
constexpr std::size_t kMaxItem = 1024;  // one URI, QName or identifier

std::vector<std::string> SplitList(std::string_view text, std::size_t maxItems) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < text.size() && items.size() < maxItems) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        items.emplace_back(text.substr(start, std::min(end - start, kMaxItem)));
        at = end;
    }
    return items;
}

std::string ListText(const XmlElement& parent, std::string_view local) {
    const XmlElement* element = parent.Child(ns::kDiscovery, local);
    return element == nullptr ? std::string{} : std::string(element->TrimmedText());
}

// One ProbeMatch, Hello or Bye body. Dropped without an endpoint, with one
// too long to be an identifier, or with a MetadataVersion that is no number.
std::optional<DiscoveryMatch> ReadMatch(const XmlElement& element) {
    const XmlElement* reference = element.Child(ns::kAddressing, "EndpointReference");
    const XmlElement* address =
        reference == nullptr ? nullptr : reference->Child(ns::kAddressing, "Address");
    if (address == nullptr || address->TrimmedText().empty() ||
        address->TrimmedText().size() > kMaxItem) {
        return std::nullopt;
    }
    DiscoveryMatch match;
    match.endpoint = std::string(address->TrimmedText());
    match.types = SplitList(ListText(element, "Types"), kMaxTypes);
    match.scopes = SplitList(ListText(element, "Scopes"), kMaxScopes);
    match.xaddrs = SplitList(ListText(element, "XAddrs"), kMaxXaddrs);
    if (const XmlElement* version = element.Child(ns::kDiscovery, "MetadataVersion")) {
        const auto number = ReadXmlNumber(version->TrimmedText(), UINT32_MAX);
        if (!number) {
            return std::nullopt;
        }
        match.metadataVersion = static_cast<std::uint32_t>(*number);
    }
    return match;
}

std::string HeaderText(const XmlElement& root, std::string_view local) {
    const XmlElement* header = root.Child(ns::kSoap, "Header");
    const XmlElement* element = header == nullptr ? nullptr : header->Child(ns::kAddressing, local);
    if (element == nullptr) {
        return {};
    }
    return std::string(element->TrimmedText().substr(0, kMaxItem));
}

std::optional<DiscoveryKind> KindOf(const XmlElement& payload) {
    if (payload.ns != ns::kDiscovery) {
        return std::nullopt;
    }
    if (payload.name == "ProbeMatches") {
        return DiscoveryKind::kProbeMatches;
    }
    if (payload.name == "Hello") {
        return DiscoveryKind::kHello;
    }
    if (payload.name == "Bye") {
        return DiscoveryKind::kBye;
    }
    return std::nullopt;
}

}  // namespace

std::string MakeProbe(const std::string& messageId) {
    std::string probe =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
        " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
        " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
        "<s:Header>"
        "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"
        "</a:Action><a:MessageID>";
    probe += XmlEscape(messageId);
    probe +=
        "</a:MessageID>"
        "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
        "</s:Header>"
        "<s:Body><d:Probe><d:Types>tds:Device dn:NetworkVideoTransmitter</d:Types></d:Probe>"
        "</s:Body></s:Envelope>";
    return probe;
}

DiscoveryRead ReadDiscoveryMessage(std::span<const std::uint8_t> datagram) {
    auto read = ReadXml(datagram, kMaxDiscoveryMessage);
    if (const XmlFault* fault = std::get_if<XmlFault>(&read)) {
        switch (*fault) {
            case XmlFault::kOversized:
                return DiscoveryDrop::kOversized;
            case XmlFault::kDoctype:
                return DiscoveryDrop::kDoctype;
            case XmlFault::kMalformed:
                return DiscoveryDrop::kMalformed;
        }
    }
    const XmlElement& root = std::get<XmlElement>(read);
    // Well-formed XML that is not one of ours is someone else's traffic on
    // the group, not a broken device.
    const XmlElement* payload = SoapBodyPayload(root);
    const std::optional<DiscoveryKind> kind = payload == nullptr ? std::nullopt : KindOf(*payload);
    if (!kind) {
        return DiscoveryDrop::kForeign;
    }
    DiscoveryMessage message;
    message.kind = *kind;
    message.messageId = HeaderText(root, "MessageID");
    message.relatesTo = HeaderText(root, "RelatesTo");
    std::size_t offered = 0;
    const auto take = [&](const XmlElement& element) {
        ++offered;
        if (auto match = ReadMatch(element); match && message.matches.size() < kMaxMatches) {
            message.matches.push_back(std::move(*match));
        }
    };
    if (*kind == DiscoveryKind::kProbeMatches) {
        for (const XmlElement* match : payload->Children(ns::kDiscovery, "ProbeMatch")) {
            take(*match);
        }
    } else {
        take(*payload);
    }
    // Matches offered and none usable: the whole message is broken.
    if (offered > 0 && message.matches.empty()) {
        return DiscoveryDrop::kMalformed;
    }
    return message;
}

std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& category) {
    const std::string prefix = "onvif://www.onvif.org/" + category + "/";
    for (const std::string& scope : scopes) {
        if (scope.size() <= prefix.size() || scope.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string value;
        const std::string_view rest = std::string_view(scope).substr(prefix.size());
        for (std::size_t k = 0; k < rest.size(); ++k) {
            char c = rest[k];
            if (c == '%' && k + 2 < rest.size() && HexDigit(rest[k + 1]) >= 0 &&
                HexDigit(rest[k + 2]) >= 0) {
                c = static_cast<char>(HexDigit(rest[k + 1]) * 16 + HexDigit(rest[k + 2]));
                k += 2;
            }
            // A decoded control character could steer the terminal that shows the name.
            value += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        }
        return value;
    }
    return {};
}

}  // namespace velmora::onvif
