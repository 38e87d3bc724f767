// Where the simulated cameras may go beyond loopback: only in a namespace whose
// links are all loopback or virtual, judged from the links the kernel lists.
#include <ifaddrs.h>
#include <net/if.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/camera_network.h"
#include "camsim/link_listing.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

const std::vector<NetworkLink> kLoopbackOnly = {{"lo", "", true}};
// Links as scripts/test-network makes them, and a dummy.
const std::vector<NetworkLink> kTestNetwork = {
    {"lo", "", true},        {"card-a", "veth", false}, {"card-b", "veth", false},
    {"sw", "bridge", false}, {"vpn0", "tun", false},    {"dummy0", "dummy", false}};
const std::vector<NetworkLink> kPhysicalCard = {{"lo", "", true}, {"eth0", "", false}};
const std::vector<NetworkLink> kTunnelBesideVeths = {
    {"lo", "", true}, {"v0", "veth", false}, {"vx0", "vxlan", false}, {"mv0", "macvlan", false}};

std::vector<NetworkLink> With(std::vector<NetworkLink> links, NetworkLink more) {
    links.push_back(std::move(more));
    return links;
}

TEST(CamsimNetwork, BeyondLoopbackOnlyAmongVirtualLinks) {
    const std::string kAddresses =
        "simulated cameras take addresses beyond loopback only in a network of virtual links";
    const struct {
        const char* name;
        std::vector<NetworkLink> links;
        std::vector<std::string> interfaces;
        Ipv4Address firstIp;
        std::string refusal;  // empty: allowed
        bool testNetwork;
    } cases[] = {
        {"loopback alone", kLoopbackOnly, {"lo"}, {127, 0, 10, 1}, "", false},
        // On loopback nothing leaves, whatever else the namespace holds.
        {"loopback beside a card", kPhysicalCard, {"lo"}, {127, 0, 10, 1}, "", false},
        {"loopback beside a tunnel", kTunnelBesideVeths, {"lo"}, {127, 0, 10, 1}, "", false},
        {"switch cameras", kTestNetwork, {"sw"}, {198, 18, 32, 1}, "", true},
        {"camera on two cards", kTestNetwork, {"card-a", "card-b"}, {198, 18, 1, 1}, "", true},
        {"link-local cameras", kTestNetwork, {"card-a"}, {169, 254, 20, 1}, "", true},
        {"test addresses on lo", kTestNetwork, {"lo"}, {198, 19, 255, 1}, "", true},
        {"loopback cameras on a veth", kTestNetwork, {"card-a"}, {127, 0, 10, 1}, "", true},
        {"test addresses beside a card",
         kPhysicalCard,
         {"lo"},
         {198, 18, 32, 1},
         "link 'eth0' is not virtual (no kind): " + kAddresses,
         false},
        {"joining a card",
         kPhysicalCard,
         {"lo", "eth0"},
         {127, 0, 10, 1},
         "link 'eth0' is not virtual (no kind): simulated cameras join an interface other than "
         "loopback ('eth0') only in a network of virtual links",
         false},
        {"the first link that is not virtual is named",
         kTunnelBesideVeths,
         {"v0"},
         {169, 254, 20, 1},
         "link 'vx0' is not virtual (kind vxlan): " + kAddresses,
         false},
        {"a card after the virtual links",
         With(kTestNetwork, {"wlan0", "", false}),
         {"sw"},
         {198, 18, 32, 1},
         "link 'wlan0' is not virtual (no kind)",
         false},
        {"an unknown kind is not virtual",
         With(kTestNetwork, {"vethx", "vethx", false}),
         {"lo"},
         {198, 18, 32, 1},
         "link 'vethx' is not virtual (kind vethx)",
         false},
        {"no such interface",
         kTestNetwork,
         {"sw", "nosuch0"},
         {198, 18, 32, 1},
         "no interface named 'nosuch0'",
         false},
        {"no links at all", {}, {"lo"}, {127, 0, 10, 1}, "no interface named 'lo'", false},
        {"an address in no block",
         kTestNetwork,
         {"lo"},
         {10, 0, 0, 1},
         "--first-ip 10.0.0.1 lies in none of",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraNetwork network = JudgeCameraNetwork(c.links, c.interfaces, c.firstIp);
        if (c.refusal.empty()) {
            EXPECT_EQ(network.refusal, "");
        } else {
            EXPECT_NE(network.refusal.find(c.refusal), std::string::npos) << network.refusal;
        }
        EXPECT_EQ(network.scope.testNetwork, c.testNetwork);
    }
}

TEST(CamsimNetwork, AnEmptyListIsNoTestNetwork) {
    const auto refusal = CheckVirtualLinks({}, "why");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("lists no links"), std::string::npos) << *refusal;
    EXPECT_FALSE(CheckVirtualLinks(kTestNetwork, "why").has_value());
}

// The kernel's rtnetlink list against the one getifaddrs reads another way.
TEST(CamsimNetwork, ListsTheLinksOfThisNamespace) {
    std::vector<NetworkLink> links;
    const auto error = ListNetworkLinks(links);
    ASSERT_FALSE(error.has_value()) << *error;

    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::map<std::string, bool> expected;  // name, loopback
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        expected[entry->ifa_name] = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    }
    std::map<std::string, bool> listed;
    for (const NetworkLink& link : links) {
        EXPECT_TRUE(listed.emplace(link.name, link.loopback).second) << "twice: " << link.name;
        if (link.loopback) {
            EXPECT_EQ(link.kind, "") << link.name;
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.count("lo"), 1U);
}

}  // namespace
}  // namespace velmora::camsim
