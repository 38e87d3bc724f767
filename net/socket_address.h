#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "protocol/search_packet.h"

namespace velmora {

// An IPv4 address (wire order) and a port as the socket calls take them.
inline sockaddr_in SocketAddress(const Ipv4Address& address, std::uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr.s_addr, address.data(), address.size());
    return in;
}

}  // namespace velmora
