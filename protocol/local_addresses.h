#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/ipv4_subnet.h"
#include "protocol/search_packet.h"

namespace velmora {

struct LocalAddressesResult {
    std::vector<Ipv4Address> addresses;
    std::string error;  // empty on success
};

struct LocalSubnetsResult {
    std::vector<Ipv4Subnet> subnets;
    std::string error;  // empty on success
};

// Where requests are sent from: every up IPv4 interface, one named interface,
// or a fixed list (tests, benchmarks and demos use 127.0.0.1 only).
class LocalAddressSource final {
  public:
    static LocalAddressSource AllInterfaces() { return LocalAddressSource({}, {}); }
    static LocalAddressSource Interface(std::string name) {
        return LocalAddressSource(std::move(name), {});
    }
    static LocalAddressSource Fixed(std::vector<Ipv4Address> addresses) {
        return LocalAddressSource({}, std::move(addresses));
    }

    // Read afresh at every send, so that an interface brought up later is used.
    LocalAddressesResult Resolve() const;
    // The same addresses with their interfaces' net masks: which subnets this
    // PC reaches. A fixed address no interface carries counts as a /32.
    LocalSubnetsResult ResolveSubnets() const;
    const std::optional<std::string>& interfaceName() const { return m_interface; }

  private:
    LocalAddressSource(std::optional<std::string> interface, std::vector<Ipv4Address> fixed)
        : m_interface(std::move(interface)), m_fixed(std::move(fixed)) {}

    std::optional<std::string> m_interface;
    std::vector<Ipv4Address> m_fixed;
};

}  // namespace velmora
