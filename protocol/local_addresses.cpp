#include "protocol/local_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "protocol/transport_messages.h"

namespace velmora {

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
