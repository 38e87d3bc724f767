#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "camsim/onvif_service.h"

namespace velmora::camsim {

// One device-service request on an HTTP connection, from its head to its reply.
struct OnvifExchange {
    std::string method;
    std::string path;
    std::string authorization;
    std::size_t contentLength = 0;
    std::string body;
    std::optional<std::string> reply;  // the whole response, once known
};

inline constexpr std::size_t kMaxOnvifBody = 64 * 1024;

// Whether the head asks for one of the ONVIF paths (any method: a wrong one is
// refused there, not taken for an upload).
bool IsOnvifHead(std::string_view head);
// The exchange the head opens; the status to refuse it with otherwise.
std::optional<OnvifExchange> ReadOnvifHead(std::string_view head, int& refusal);
std::string ResponseText(const OnvifReply& reply);

}  // namespace velmora::camsim
