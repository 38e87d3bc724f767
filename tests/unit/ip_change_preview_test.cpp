#include "operations/ip_change_preview.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr Ipv4Address kCurrent{10, 0, 0, 20};
constexpr Ipv4Address kSlash24{255, 255, 255, 0};
constexpr Ipv4Address kSlash16{255, 255, 0, 0};

TEST(IpChangePreview, AddressesInListOrderAndWhatIsShared) {
    struct Case {
        int count;
        bool continuous;
        const char* address;
        Ipv4Address netMask;
        const char* addresses;
    };
    const Case cases[] = {
        {1, false, "10.0.0.5", kSlash24, "1 camera: 10.0.0.5"},
        {8, true, "10.0.0.5", kSlash24, "8 cameras: 10.0.0.5 to 10.0.0.12"},
        {2, true, "10.0.0.253", kSlash24, "2 cameras: 10.0.0.253 to 10.0.0.254"},
        {3, false, "192.168.0.150", kSlash24, "3 cameras: all get 192.168.0.150"},
        // The camera's own address is never refused, also not as the run's start.
        {2, true, "10.0.0.20", kSlash24, "2 cameras: 10.0.0.20 to 10.0.0.21"},
        // On a /16, .255 is a host: the run goes to the end of the octet, then
        // the sending would wrap round without carry.
        {2, true, "10.0.7.254", kSlash16, "2 cameras: 10.0.7.254 to 10.0.7.255"},
        {3, true, "10.0.7.254", kSlash16,
         "3 cameras from 10.0.7.254 run past 10.0.7.255: camera 3 would wrap round to 10.0.7.0"},
        {300, true, "10.0.7.1", kSlash16,
         "300 cameras from 10.0.7.1 run past 10.0.7.255: camera 256 would wrap round to "
         "10.0.7.0"},
        // On a /24 the run meets the subnet's broadcast address first.
        {8, true, "10.0.0.250", kSlash24,
         "8 cameras from 10.0.0.250 reach an address no camera may have: 10.0.0.255 is the "
         "broadcast address of 10.0.0.0/24 (camera 6)"},
        {3, true, "223.255.255.254", kSlash16,
         "3 cameras from 223.255.255.254 reach an address no camera may have: 223.255.255.255 "
         "is the broadcast address of 223.255.0.0/16 (camera 2)"},
        {1, false, "10.0.0.0", kSlash24,
         "1 camera would get an address no camera may have: 10.0.0.0 is the network address of "
         "10.0.0.0/24"},
        {4, false, "239.255.255.250", kSlash24,
         "4 cameras would get an address no camera may have: 239.255.255.250 is a multicast "
         "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + c.address);
        const auto preview =
            PreviewIpChange({c.count, c.continuous, c.address, "10.0.0.1", kCurrent, c.netMask});
        ASSERT_TRUE(preview.has_value());
        EXPECT_EQ(preview->addresses, c.addresses);
        EXPECT_EQ(preview->shared,
                  c.count == 1 ? std::string("It gets the gateway, net mask and DNS shown.")
                               : "All " + std::to_string(c.count) +
                                     " get the gateway 10.0.0.1; each keeps its own net mask "
                                     "and DNS.");
    }
}

TEST(IpChangePreview, NothingWithoutACompleteStartAddress) {
    for (const char* address : {"", "10.0.0", "10.0.0.", "10..0.5", "10.0.0.256", "a.b.c.d"}) {
        EXPECT_EQ(PreviewIpChange({8, true, address, "10.0.0.1", kCurrent, kSlash24}), std::nullopt)
            << address;
    }
    EXPECT_EQ(PreviewIpChange({0, true, "10.0.0.5", "10.0.0.1", kCurrent, kSlash24}), std::nullopt);
}

TEST(IpChangePreview, AGatewayBeingTypedIsStillShared) {
    const auto preview = PreviewIpChange({3, true, "10.0.0.5", "10.0.", kCurrent, kSlash24});
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->shared, "All 3 get the same gateway; each keeps its own net mask and DNS.");
}

}  // namespace
}  // namespace velmora
