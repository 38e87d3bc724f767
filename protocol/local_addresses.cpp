#include "protocol/local_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "protocol/transport_messages.h"

namespace velmora {
namespace {

Ipv4Address AddressOf(const sockaddr* address) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    Ipv4Address result;
    std::memcpy(result.data(), &in.sin_addr.s_addr, result.size());
    return result;
}

}  // namespace

LocalSubnetsResult LocalAddressSource::ResolveSubnets() const {
    LocalSubnetsResult result;
    std::vector<Ipv4Subnet> interfaces;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        if (m_fixed.empty()) {
            result.error = kHostNameFailed;
            return result;
        }
    } else {
        const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
                (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_netmask == nullptr) {
                continue;
            }
            if (m_interface && *m_interface != entry->ifa_name) {
                continue;
            }
            const Ipv4Subnet subnet{AddressOf(entry->ifa_addr), AddressOf(entry->ifa_netmask)};
            if (std::find(interfaces.begin(), interfaces.end(), subnet) == interfaces.end()) {
                interfaces.push_back(subnet);
            }
        }
    }
    if (m_fixed.empty()) {
        result.subnets = std::move(interfaces);
    } else {
        for (const Ipv4Address& address : m_fixed) {
            const auto carried =
                std::find_if(interfaces.begin(), interfaces.end(),
                             [&](const Ipv4Subnet& subnet) { return subnet.address == address; });
            result.subnets.push_back(
                carried != interfaces.end() ? *carried : Ipv4Subnet{address, {255, 255, 255, 255}});
        }
    }
    if (result.subnets.empty()) {
        result.error = kHostResolveFailed;
    }
    return result;
}

LocalAddressesResult LocalAddressSource::Resolve() const {
    LocalAddressesResult result;
    if (!m_fixed.empty()) {
        result.addresses = m_fixed;
        return result;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        result.error = kHostNameFailed;
        return result;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (m_interface && *m_interface != entry->ifa_name) {
            continue;
        }
        sockaddr_in in{};
        std::memcpy(&in, entry->ifa_addr, sizeof in);
        Ipv4Address address;
        std::memcpy(address.data(), &in.sin_addr.s_addr, address.size());
        if (std::find(result.addresses.begin(), result.addresses.end(), address) ==
            result.addresses.end()) {
            result.addresses.push_back(address);
        }
    }
    if (result.addresses.empty()) {
        result.error = kHostResolveFailed;
    }
    return result;
}

}  // namespace velmora
