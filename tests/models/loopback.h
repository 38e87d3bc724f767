#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <vector>

#include "protocol/unique_fd.h"

namespace velmora::test {

// Port for receive tests, away from the product's fixed ports.
inline constexpr std::uint16_t kTestAnswerPort = 49164;

// Sends one datagram to 127.0.0.1:port.
inline void SendToLoopback(const std::vector<std::uint8_t>& bytes, std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

}  // namespace velmora::test
