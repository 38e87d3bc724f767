#pragma once

#include <cstdint>
#include <string>

#include "protocol/search_packet.h"

namespace velmora::test {

// A camera's answer to a search, as a test needs it: every field a test does
// not set reads zero, so what it sets is what it checks.
class SampleAnswer final {
  public:
    explicit SampleAnswer(const MacAddress& mac);

    SampleAnswer& ip(const Ipv4Address& address);
    SampleAnswer& gateway(const Ipv4Address& address);
    SampleAnswer& netMask(const Ipv4Address& address);
    SampleAnswer& dns1(const Ipv4Address& address);
    SampleAnswer& dns2(const Ipv4Address& address);
    SampleAnswer& modeFlags(std::uint32_t flags);
    SampleAnswer& version(const std::string& text);
    SampleAnswer& httpPort(std::uint32_t port);
    SampleAnswer& tag(std::uint32_t tag);
    SampleAnswer& subOp(std::uint8_t subOp);
    SampleAnswer& runTime(std::uint32_t seconds);
    SampleAnswer& newMac(const MacAddress& mac);

    const SearchPacket& packet() const { return m_packet; }
    operator SearchPacket() const { return m_packet; }  // NOLINT: reads as the answer itself

  private:
    SearchPacket m_packet;
};

}  // namespace velmora::test
