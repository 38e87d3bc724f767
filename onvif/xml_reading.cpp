#include "onvif/xml_reading.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <QByteArray>
#include <QXmlStreamReader>

namespace velmora::onvif {
namespace {

// Far beyond any reply we read, well short of what could exhaust memory.
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxElements = 8192;
constexpr std::size_t kMaxText = 16 * 1024;

bool HasDoctype(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view kMark = "<!doctype";
    const auto found =
        std::search(bytes.begin(), bytes.end(), kMark.begin(), kMark.end(),
                    [](std::uint8_t byte, char mark) { return std::tolower(byte) == mark; });
    return found != bytes.end();
}

XmlElement Opened(const QXmlStreamReader& reader) {
    XmlElement element;
    element.ns = reader.namespaceUri().toString().toStdString();
    element.name = reader.name().toString().toStdString();
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        element.attributes.emplace_back(attribute.name().toString().toStdString(),
                                        attribute.value().toString().toStdString());
    }
    return element;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

const XmlElement* XmlElement::Child(std::string_view uri, std::string_view local) const {
    for (const XmlElement& child : children) {
        if (child.Is(uri, local)) {
            return &child;
        }
    }
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::Children(std::string_view uri,
                                                    std::string_view local) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children) {
        if (child.Is(uri, local)) {
            found.push_back(&child);
        }
    }
    return found;
}

const XmlElement* XmlElement::FirstChild() const {
    return children.empty() ? nullptr : &children.front();
}

std::string XmlElement::Attribute(std::string_view local) const {
    for (const auto& [key, value] : attributes) {
        if (key == local) {
            return value;
        }
    }
    return {};
}

std::string_view XmlElement::TrimmedText() const {
    std::string_view view = text;
    while (!view.empty() && IsXmlSpace(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && IsXmlSpace(view.back())) {
        view.remove_suffix(1);
    }
    return view;
}

std::variant<XmlElement, XmlFault> ReadXml(std::span<const std::uint8_t> bytes,
                                           std::size_t maxBytes) {
    if (bytes.size() > maxBytes) {
        return XmlFault::kOversized;
    }
    if (HasDoctype(bytes)) {
        return XmlFault::kDoctype;
    }
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QXmlStreamReader reader(data);
    std::optional<XmlElement> root;
    std::vector<XmlElement*> open;
    std::size_t elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                // Another encoding may hide the mark from the byte scan.
                return XmlFault::kDoctype;
            case QXmlStreamReader::StartElement:
                if (++elements > kMaxElements || open.size() >= kMaxDepth) {
                    return XmlFault::kMalformed;
                }
                if (open.empty()) {
                    root = Opened(reader);
                    open.push_back(&*root);
                } else {
                    open.back()->children.push_back(Opened(reader));
                    open.push_back(&open.back()->children.back());
                }
                break;
            case QXmlStreamReader::EndElement:
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (!open.empty() && open.back()->text.size() < kMaxText) {
                    std::string& text = open.back()->text;
                    text += reader.text().toString().toStdString();
                    text.resize(std::min(text.size(), kMaxText));
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError() || !root) {
        return XmlFault::kMalformed;
    }
    return std::move(*root);
}

const XmlElement* SoapBodyPayload(const XmlElement& root) {
    if (!root.Is(ns::kSoap, "Envelope")) {
        return nullptr;
    }
    const XmlElement* body = root.Child(ns::kSoap, "Body");
    return body == nullptr ? nullptr : body->FirstChild();
}

std::optional<bool> ReadXmlBool(std::string_view text) {
    if (text == "true" || text == "1") {
        return true;
    }
    if (text == "false" || text == "0") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ReadXmlNumber(std::string_view text, std::uint64_t max) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

std::string_view LocalPart(std::string_view qname) {
    const std::size_t colon = qname.rfind(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 cannot carry other control characters at all.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace velmora::onvif
