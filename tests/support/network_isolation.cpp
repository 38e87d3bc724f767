/*
 * Decides whether tests may touch the network at all. It walks the interface list, turns the first
 * interface other than lo into a reason to refuse, and then requires a usable lo. The fixture's
 * set-up skips its test when a reason comes back.
 */
#include "network_isolation.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <memory>

namespace velmora::test {

std::optional<std::string> NetworkIsolationProblem() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return "cannot list the network interfaces";
    }
    // Frees the list on each return below, including the one from inside the loop.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    // Every interface shows up at least once, with or without an address.
    bool loUsable = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string name = entry->ifa_name;
        if (name != "lo") {
            return "interface '" + name +
                   "' is reachable: run the end-to-end tests only inside a private network "
                   "namespace (unshare -n, as test.sh does) so nothing leaves this machine";
        }
        const unsigned flags = entry->ifa_flags;
        // One interface can have several entries, one per address, so a single suitable lo entry
        // is enough.
        loUsable = loUsable || ((flags & IFF_UP) != 0 && (flags & IFF_MULTICAST) != 0);
    }
    if (!loUsable) {
        return "lo must be up with multicast on (ip link set lo up; ip link set lo multicast on; "
               "ip route add 224.0.0.0/4 dev lo)";
    }
    return std::nullopt;
}

void IsolatedTest::SetUp() {
    VELMORA_SKIP_UNLESS_ISOLATED();
}

}  // namespace velmora::test
