#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <QTest>

#include "protocol/unique_fd.h"

namespace velmora::test {

// What devices send in a WS-Discovery exchange, as a device would write it.
inline std::string Envelope(const std::string& action, const std::string& header,
                            const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope")"
           R"( xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing")"
           R"( xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery")"
           R"( xmlns:dn="http://www.onvif.org/ver10/network/wsdl")"
           R"( xmlns:tds="http://www.onvif.org/ver10/device/wsdl"><s:Header>)"
           "<a:MessageID>urn:uuid:0b3c1f0e-4a6d-4c1e-9f7a-2d5e8c9b0a11</a:MessageID>" +
           header + "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/" + action +
           "</a:Action></s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

inline std::string MatchBody(const std::string& endpoint, const std::string& xaddr) {
    return "<a:EndpointReference><a:Address>" + endpoint +
           "</a:Address></a:EndpointReference>"
           "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>"
           "<d:Scopes>onvif://www.onvif.org/name/Front%20door "
           "onvif://www.onvif.org/hardware/DS-2CD onvif://www.onvif.org/location/Gate</d:Scopes>"
           "<d:XAddrs>" +
           xaddr + "</d:XAddrs><d:MetadataVersion>7</d:MetadataVersion>";
}

inline std::string ProbeMatches(
    const std::string& relatesTo, const std::string& endpoint,
    const std::string& xaddr = "http://127.0.0.1:8080/onvif/device_service") {
    return Envelope("ProbeMatches",
                    "<a:RelatesTo>" + relatesTo +
                        "</a:RelatesTo><a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/"
                        "role/anonymous</a:To>",
                    "<d:ProbeMatches><d:ProbeMatch>" + MatchBody(endpoint, xaddr) +
                        "</d:ProbeMatch></d:ProbeMatches>");
}

inline std::string Hello(const std::string& endpoint) {
    return Envelope("Hello", "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>",
                    "<d:Hello>" +
                        MatchBody(endpoint, "http://127.0.0.1:8080/onvif/device_service") +
                        "</d:Hello>");
}

inline std::string Bye(const std::string& endpoint) {
    return Envelope("Bye", "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>",
                    "<d:Bye><a:EndpointReference><a:Address>" + endpoint +
                        "</a:Address></a:EndpointReference></d:Bye>");
}

// The wsa:MessageID of a Probe as sent; empty when it has none.
inline std::string MessageIdOf(const std::string& probe) {
    static const std::regex id(R"(MessageID>(urn:uuid:[0-9a-f-]{36})<)");
    std::smatch match;
    return std::regex_search(probe, match, id) ? match[1].str() : std::string();
}

// A simulated device's discovery socket on loopback: joined to the group on
// lo at `port`, shared with address reuse as devices do.
class GroupMember final {
  public:
    explicit GroupMember(std::uint16_t port)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        ::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
        ip_mreqn join{};
        inet_pton(AF_INET, "239.255.255.250", &join.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &join.imr_address);
        setsockopt(m_fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);
    }

    struct Datagram {
        std::string bytes;
        sockaddr_in from{};
    };
    // The next datagram queued, without waiting.
    std::optional<Datagram> Take() {
        Datagram datagram;
        datagram.bytes.resize(70000);
        socklen_t length = sizeof datagram.from;
        const ssize_t read =
            ::recvfrom(m_fd.get(), datagram.bytes.data(), datagram.bytes.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&datagram.from), &length);
        if (read < 0) {
            return std::nullopt;
        }
        datagram.bytes.resize(static_cast<std::size_t>(read));
        return datagram;
    }
    // Runs the event loop until a datagram comes (or 5 s pass).
    std::optional<Datagram> Wait() {
        std::optional<Datagram> datagram;
        return QTest::qWaitFor([&] { return (datagram = Take()).has_value(); }, 5000)
                   ? datagram
                   : std::nullopt;
    }
    void ReplyTo(const sockaddr_in& to, const std::string& bytes) const {
        ::sendto(m_fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    // To the group on lo, as an announcement goes.
    void Announce(const std::string& bytes, std::uint16_t port) const {
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(port);
        inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
        ReplyTo(group, bytes);
    }

  private:
    UniqueFd m_fd;
};

}  // namespace velmora::test
