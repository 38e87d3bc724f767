#include "onvif/device_service_url.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "protocol/address_text.h"

namespace velmora::onvif {
namespace {

struct Parsed {
    std::string scheme;  // lower case
    std::string host;
    std::uint16_t port = 0;
    std::string target;
};

// Anything that could end the request line or a header, or split the target.
bool SafeForRequest(std::string_view url) {
    return std::none_of(url.begin(), url.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::optional<std::uint16_t> ReadPort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<Parsed> Parse(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || !SafeForRequest(url)) {
        return std::nullopt;
    }
    Parsed parsed;
    parsed.scheme = std::string(url.substr(0, schemeEnd));
    std::transform(parsed.scheme.begin(), parsed.scheme.end(), parsed.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string_view rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;  // user information in an XAddr: not a device service
    }
    parsed.port = parsed.scheme == "https" ? 443 : 80;
    const auto colon = authority.rfind(':');
    parsed.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        const auto port = ReadPort(authority.substr(colon + 1));
        if (!port) {
            return std::nullopt;
        }
        parsed.port = *port;
    }
    std::string_view target = rest.substr(authorityEnd);
    target = target.substr(0, target.find('#'));
    parsed.target =
        target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
    return parsed;
}

}  // namespace

DeviceServiceChoice ChooseDeviceService(const std::vector<std::string>& xaddrs,
                                        const Ipv4Address& source) {
    const std::string sourceText = FormatDottedAddress(source);
    DeviceServiceChoice choice;
    bool httpsOnSource = false;
    for (const std::string& xaddr : xaddrs) {
        const auto parsed = Parse(xaddr);
        if (!parsed || parsed->host != sourceText) {
            continue;
        }
        if (parsed->scheme == "http") {
            choice.service = DeviceServiceUrl{xaddr, parsed->host, parsed->port, parsed->target};
            return choice;
        }
        httpsOnSource = httpsOnSource || parsed->scheme == "https";
    }
    if (httpsOnSource) {
        choice.problem = "https not supported";
    } else if (xaddrs.empty()) {
        choice.problem = "no device service offered";
    } else {
        choice.stale = true;
        choice.problem = "stale XAddr: none on " + sourceText;
    }
    return choice;
}

}  // namespace velmora::onvif
