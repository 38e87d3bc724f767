#include "protocol/camera_address.h"

#include <vector>

#include <gtest/gtest.h>

#include "commands/command_checks.h"
#include "protocol/address_text.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

const std::vector<Ipv4Address> kThisPc = {{192, 168, 1, 20}, {127, 0, 0, 1}};

TEST(CameraAddress, OnlyUnicastAddressesNoOneElseAnswersFromAreUsable) {
    struct Case {
        Ipv4Address address;
        std::optional<Ipv4Address> current;
        AddressUse use;
    };
    const Ipv4Address lan = {192, 168, 1, 64};
    const Ipv4Address loopback = {127, 0, 10, 3};
    for (const Case& c : {
             Case{{192, 168, 1, 65}, lan, AddressUse::kUsable},
             Case{{10, 0, 0, 1}, std::nullopt, AddressUse::kUsable},
             Case{{223, 255, 255, 254}, lan, AddressUse::kUsable},
             Case{{0, 0, 0, 0}, lan, AddressUse::kThisNetwork},
             Case{{0, 255, 255, 255}, lan, AddressUse::kThisNetwork},
             Case{{1, 0, 0, 0}, lan, AddressUse::kUsable},
             Case{{224, 0, 0, 0}, lan, AddressUse::kMulticast},
             Case{{239, 255, 255, 250}, lan, AddressUse::kMulticast},
             Case{{240, 0, 0, 0}, lan, AddressUse::kReserved},
             Case{{255, 255, 255, 254}, lan, AddressUse::kReserved},
             Case{{255, 255, 255, 255}, lan, AddressUse::kLimitedBroadcast},
             Case{{192, 168, 1, 20}, lan, AddressUse::kThisPc},
             // Loopback: only for a camera already there, never this PC's own.
             Case{{127, 0, 0, 1}, lan, AddressUse::kThisPc},
             Case{{127, 0, 60, 10}, lan, AddressUse::kLoopback},
             Case{{127, 0, 60, 10}, std::nullopt, AddressUse::kLoopback},
             Case{{127, 0, 60, 10}, loopback, AddressUse::kUsable},
             Case{{127, 0, 0, 1}, loopback, AddressUse::kThisPc},
             Case{{127, 255, 255, 255}, loopback, AddressUse::kUsable},
             // Keeping the address a camera has asks nothing new.
             Case{{0, 0, 0, 0}, Ipv4Address{0, 0, 0, 0}, AddressUse::kUsable},
             Case{{192, 168, 1, 20}, Ipv4Address{192, 168, 1, 20}, AddressUse::kUsable},
         }) {
        EXPECT_EQ(CameraAddressUse(c.address, c.current, kThisPc), c.use)
            << FormatDottedAddress(c.address);
    }
}

TEST(CameraAddress, TheNetworkAndBroadcastAddressOfItsSubnetAreRefused) {
    struct Case {
        Ipv4Address address;
        std::optional<Ipv4Address> netMask;
        AddressUse use;
    };
    const Ipv4Address lan = {192, 168, 1, 64};
    for (const Case& c : {
             Case{{10, 0, 2, 0}, Ipv4Address{255, 255, 255, 0}, AddressUse::kSubnetNetwork},
             Case{{10, 0, 2, 255}, Ipv4Address{255, 255, 255, 0}, AddressUse::kSubnetBroadcast},
             Case{{10, 0, 2, 255}, Ipv4Address{255, 255, 254, 0}, AddressUse::kUsable},
             Case{{10, 0, 3, 255}, Ipv4Address{255, 255, 254, 0}, AddressUse::kSubnetBroadcast},
             Case{{10, 0, 2, 128}, Ipv4Address{255, 255, 255, 128}, AddressUse::kSubnetNetwork},
             Case{{10, 0, 2, 3}, Ipv4Address{255, 255, 255, 252}, AddressUse::kSubnetBroadcast},
             // A /31 or /32 has no network or broadcast address; an unknown mask says nothing.
             Case{{10, 0, 2, 0}, Ipv4Address{255, 255, 255, 254}, AddressUse::kUsable},
             Case{{10, 0, 2, 0}, Ipv4Address{255, 255, 255, 255}, AddressUse::kUsable},
             Case{{10, 0, 2, 0}, Ipv4Address{255, 0, 255, 0}, AddressUse::kUsable},
             Case{{10, 0, 2, 0}, std::nullopt, AddressUse::kUsable},
             // This PC's own address is named as such.
             Case{{192, 168, 1, 20}, Ipv4Address{255, 255, 255, 0}, AddressUse::kThisPc},
         }) {
        EXPECT_EQ(CameraAddressUse(c.address, lan, kThisPc, c.netMask), c.use)
            << FormatDottedAddress(c.address);
    }
    EXPECT_EQ(CameraAddressRefusal({10, 0, 2, 255}, lan, kThisPc, Ipv4Address{255, 255, 255, 0}),
              "10.0.2.255 is the broadcast address of 10.0.2.0/24");
    EXPECT_EQ(CameraAddressRefusal({10, 0, 2, 0}, lan, kThisPc, Ipv4Address{255, 255, 255, 0}),
              "10.0.2.0 is the network address of 10.0.2.0/24");
}

TEST(CameraAddress, SaysWhyAnAddressIsRefused) {
    EXPECT_EQ(CameraAddressRefusal({239, 255, 255, 250}, std::nullopt, {}),
              "239.255.255.250 is a multicast address");
    EXPECT_EQ(CameraAddressRefusal({192, 168, 1, 20}, std::nullopt, kThisPc),
              "192.168.1.20 is an address of this PC");
    EXPECT_EQ(CameraAddressRefusal({127, 0, 0, 9}, Ipv4Address{10, 0, 0, 9}, kThisPc),
              "127.0.0.9 is a loopback address, only for a camera already on loopback");
    EXPECT_EQ(CameraAddressRefusal({10, 0, 0, 9}, std::nullopt, kThisPc), std::nullopt);
    for (const AddressUse use :
         {AddressUse::kThisNetwork, AddressUse::kLoopback, AddressUse::kMulticast,
          AddressUse::kReserved, AddressUse::kLimitedBroadcast, AddressUse::kThisPc}) {
        EXPECT_TRUE(AddressUseText({1, 2, 3, 4}, use).starts_with("1.2.3.4 is "));
    }
}

TEST(CameraAddress, AnIpChangeJudgesEachCamerasOwnAddress) {
    const SearchPacket onLoopback =
        test::SampleAnswer({0xAA, 0xBB, 0xCC, 0, 0, 1}).ip({127, 0, 10, 1});
    const SearchPacket onLan = test::SampleAnswer({0xAA, 0xBB, 0xCC, 0, 0, 2}).ip({10, 0, 0, 5});
    SearchPacket edited = onLoopback;
    edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 70, 7});
    EXPECT_EQ(IpChangeRefusal(IpChangeOrder(std::vector{onLoopback}, edited, false), kThisPc),
              std::nullopt);
    EXPECT_EQ(
        IpChangeRefusal(IpChangeOrder(std::vector{onLoopback, onLan}, edited, false), kThisPc),
        "AA:BB:CC:00:00:02: 127.0.70.7 is a loopback address, only for a camera already on "
        "loopback");
    edited.setAddress(Ipv4Field::kNewIpAddress, {224, 0, 0, 1});
    EXPECT_EQ(IpChangeRefusal(IpChangeOrder(std::vector{onLan}, edited, false), kThisPc),
              "AA:BB:CC:00:00:02: 224.0.0.1 is a multicast address");
}

}  // namespace
}  // namespace velmora
