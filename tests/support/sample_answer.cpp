/*
 * Builds a camera's answer by turning a search request into an answer packet and filling in fields
 * one at a time. Each setter writes straight into the one packet held here and returns the same
 * object, so calls can be chained in any order. The finished packet is then read or copied out
 * through the accessors in the header.
 */
#include "sample_answer.h"

#include "protocol/wire_constants.h"

namespace velmora::test {

// The request supplies a well-formed packet to start from; its operation is then replaced, so the
// result reads as an answer from the camera with this MAC.
SampleAnswer::SampleAnswer(const MacAddress& mac) : m_packet(SearchPacket::MakeSearchRequest(0)) {
    m_packet.setOp(PKT_ANSWER);
    m_packet.setMacAddress(mac);
}

SampleAnswer& SampleAnswer::ip(const Ipv4Address& address) {
    m_packet.setAddress(Ipv4Field::kIpAddress, address);
    return *this;
}

SampleAnswer& SampleAnswer::gateway(const Ipv4Address& address) {
    m_packet.setAddress(Ipv4Field::kGateway, address);
    return *this;
}

SampleAnswer& SampleAnswer::netMask(const Ipv4Address& address) {
    m_packet.setAddress(Ipv4Field::kNetMask, address);
    return *this;
}

SampleAnswer& SampleAnswer::dns1(const Ipv4Address& address) {
    m_packet.setAddress(Ipv4Field::kDns1, address);
    return *this;
}

SampleAnswer& SampleAnswer::dns2(const Ipv4Address& address) {
    m_packet.setAddress(Ipv4Field::kDns2, address);
    return *this;
}

SampleAnswer& SampleAnswer::modeFlags(std::uint32_t flags) {
    m_packet.setModeFlags(flags);
    return *this;
}

SampleAnswer& SampleAnswer::version(const std::string& text) {
    m_packet.setFirmwareVersion(text);
    return *this;
}

SampleAnswer& SampleAnswer::httpPort(std::uint32_t port) {
    m_packet.setHttpPort(port);
    return *this;
}

SampleAnswer& SampleAnswer::tag(std::uint32_t value) {
    m_packet.setTag(value);
    return *this;
}

SampleAnswer& SampleAnswer::subOp(std::uint8_t value) {
    m_packet.setSubOp(value);
    return *this;
}

SampleAnswer& SampleAnswer::runTime(std::uint32_t seconds) {
    m_packet.setRunTime(seconds);
    return *this;
}

SampleAnswer& SampleAnswer::newMac(const MacAddress& mac) {
    m_packet.setNewMacAddress(mac);
    return *this;
}

}  // namespace velmora::test
