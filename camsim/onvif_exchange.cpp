#include "camsim/onvif_exchange.h"

#include <strings.h>

#include <charconv>

#include "camsim/onvif_identity.h"

namespace velmora::camsim {
namespace {

std::string_view RequestTarget(std::string_view head) {
    const std::size_t space = head.find(' ');
    if (space == std::string_view::npos) {
        return {};
    }
    const std::size_t end = head.find(' ', space + 1);
    return end == std::string_view::npos ? std::string_view()
                                         : head.substr(space + 1, end - space - 1);
}

// The value of the first header of that name (case-insensitive), trimmed.
std::optional<std::string_view> Header(std::string_view head, std::string_view name) {
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return value;
        }
        at = end;
    }
    return std::nullopt;
}

}  // namespace

bool IsOnvifHead(std::string_view head) {
    const std::string_view target = RequestTarget(head);
    return target == kDevicePath || target == kMediaPath;
}

std::optional<OnvifExchange> ReadOnvifHead(std::string_view head, int& refusal) {
    OnvifExchange exchange;
    exchange.method = std::string(head.substr(0, head.find(' ')));
    exchange.path = std::string(RequestTarget(head));
    if (const auto authorization = Header(head, "Authorization")) {
        exchange.authorization = std::string(*authorization);
    }
    if (Header(head, "Transfer-Encoding")) {
        refusal = 411;  // a SOAP client says its length
        return std::nullopt;
    }
    if (const auto length = Header(head, "Content-Length")) {
        const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(),
                                               exchange.contentLength);
        if (ec != std::errc() || end != length->data() + length->size()) {
            refusal = 400;
            return std::nullopt;
        }
    }
    if (exchange.contentLength > kMaxOnvifBody) {
        refusal = 413;
        return std::nullopt;
    }
    return exchange;
}

std::string ResponseText(const OnvifReply& reply) {
    std::string_view reason = "OK";
    switch (reply.status) {
        case 400:
            reason = "Bad Request";
            break;
        case 401:
            reason = "Unauthorized";
            break;
        case 405:
            reason = "Method Not Allowed";
            break;
        case 411:
            reason = "Length Required";
            break;
        case 413:
            reason = "Content Too Large";
            break;
        case 500:
            reason = "Internal Server Error";
            break;
        default:
            break;
    }
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason) +
                       "\r\n" + reply.headers;
    if (!reply.body.empty()) {
        text += "Content-Type: application/soap+xml; charset=utf-8\r\n";
    }
    text +=
        "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + reply.body;
}

}  // namespace velmora::camsim
