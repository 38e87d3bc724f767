#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "camsim/http_upload_server.h"
#include "camsim/upload_form.h"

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
};

struct HttpUploadServer::UploadReport {
    std::size_t camera = 0;
    Ipv4Address to{};
    int percent = 0;
    Clock::time_point due;
};

inline sockaddr_in MakeUploadAddress(const Ipv4Address& address, std::uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr.s_addr, address.data(), address.size());
    return in;
}

}  // namespace velmora::camsim
