#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "camsim/http_upload_server.h"
#include "camsim/onvif_exchange.h"
#include "camsim/upload_form.h"
#include "net/socket_address.h"

// The upload server's own parts, shared by the files that make it up.
namespace velmora::camsim {

struct HttpUploadServer::Session {
    UniqueFd fd;
    std::size_t camera = 0;
    Ipv4Address peer{};
    Clock::time_point accepted;
    std::string head;
    std::optional<UploadBodyReader> body;
    std::uint64_t contentLength = 0;
    Clock::time_point readAllowedAt{};
    bool falseHundredSent = false;
    std::optional<OnvifExchange> onvif;
};

struct HttpUploadServer::UploadReport {
    std::size_t camera = 0;
    Ipv4Address to{};
    int percent = 0;
    Clock::time_point due;
};

}  // namespace velmora::camsim
