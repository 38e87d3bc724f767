#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::onvif {

// The namespaces the device service and discovery speak in. Elements are
// matched by namespace URI and local name, never by the prefix a sender chose.
namespace ns {
inline constexpr std::string_view kSoap = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr std::string_view kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
inline constexpr std::string_view kDevice = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr std::string_view kSchema = "http://www.onvif.org/ver10/schema";
inline constexpr std::string_view kNetwork = "http://www.onvif.org/ver10/network/wsdl";
inline constexpr std::string_view kError = "http://www.onvif.org/ver10/error";
inline constexpr std::string_view kSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr std::string_view kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
}  // namespace ns

// One element of a small document read whole: a reply is capped in size, so
// holding it as a tree is cheap, and each reader then only walks it.
struct XmlElement {
    std::string ns, name;
    std::vector<std::pair<std::string, std::string>> attributes;  // local name, value
    std::string text;                                             // its own character data
    std::vector<XmlElement> children;

    const XmlElement* Child(std::string_view uri, std::string_view local) const;
    std::vector<const XmlElement*> Children(std::string_view uri, std::string_view local) const;
    // The first child element, whatever it is (a SOAP Body's payload).
    const XmlElement* FirstChild() const;
    std::string Attribute(std::string_view local) const;
    // Text with XML white space trimmed at both ends.
    std::string_view TrimmedText() const;
    bool Is(std::string_view uri, std::string_view local) const {
        return ns == uri && name == local;
    }
};

enum class XmlFault : std::uint8_t { kOversized, kDoctype, kMalformed };

// Refuses, in this order: more than `maxBytes`; any document type declaration
// (its entities would be expanded); anything not well-formed, nested too deep
// or with too many elements.
std::variant<XmlElement, XmlFault> ReadXml(std::span<const std::uint8_t> bytes,
                                           std::size_t maxBytes);

// The payload of a SOAP 1.2 Envelope's Body; null when the root is not one.
const XmlElement* SoapBodyPayload(const XmlElement& root);

// xs:boolean; nullopt for anything else.
std::optional<bool> ReadXmlBool(std::string_view text);
// A decimal number without sign or spaces around it, within [0, max].
std::optional<std::uint64_t> ReadXmlNumber(std::string_view text, std::uint64_t max);
// "prefix:local" -> "local".
std::string_view LocalPart(std::string_view qname);
// The five characters that may not stand as they are in text or an attribute.
std::string XmlEscape(std::string_view text);

}  // namespace velmora::onvif
