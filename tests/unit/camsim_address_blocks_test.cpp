// The blocks simulated cameras take their addresses from, and whom they answer.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/address_blocks.h"
#include "camsim/camera_set.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

TEST(CamsimAddressBlocks, LoopbackAlwaysTestBlocksOnlyInATestNetwork) {
    const struct {
        Ipv4Address address;
        bool outside;  // allowed outside a test network
        bool inside;   // allowed in one
    } cases[] = {
        {{127, 0, 0, 1}, true, true},         {{127, 255, 255, 255}, true, true},
        {{126, 255, 255, 255}, false, false}, {{128, 0, 0, 0}, false, false},
        {{198, 18, 0, 0}, false, true},       {{198, 19, 255, 255}, false, true},
        {{198, 17, 255, 255}, false, false},  {{198, 20, 0, 0}, false, false},
        {{169, 254, 0, 0}, false, true},      {{169, 254, 255, 255}, false, true},
        {{169, 253, 255, 255}, false, false}, {{169, 255, 0, 0}, false, false},
        {{10, 0, 0, 1}, false, false},        {{239, 255, 255, 250}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDottedAddress(c.address));
        EXPECT_EQ(AddressScope{false}.Allows(c.address), c.outside);
        EXPECT_EQ(AddressScope{true}.Allows(c.address), c.inside);
        EXPECT_EQ(BlockOf(c.address).has_value(), c.inside);
    }
}

std::vector<SimCamera> Generate(Ipv4Address firstIp, std::size_t count, std::string& error) {
    CamsimOptions options;
    options.count = count;
    options.firstIp = firstIp;
    std::vector<SimCamera> cameras;
    error = GenerateCameras(options, cameras).value_or("");
    return cameras;
}

TEST(CamsimAddressBlocks, CamerasStayInsideTheBlockOfTheirFirstAddress) {
    const struct {
        Ipv4Address firstIp;
        std::size_t count;
        std::string last;   // the last camera's address, when they fit
        std::string error;  // else the refusal
    } cases[] = {
        // .255 and .0 are skipped, in every block.
        {{198, 18, 0, 250}, 12, "198.18.1.7", ""},
        {{169, 254, 20, 1}, 2, "169.254.20.2", ""},
        {{198, 19, 255, 250}, 5, "198.19.255.254", ""},
        {{198, 19, 255, 250}, 6, "", "6 cameras from 198.19.255.250 would leave 198.18.0.0/15"},
        {{169, 254, 255, 250}, 6, "", "would leave 169.254.0.0/16"},
        {{127, 255, 255, 250}, 6, "", "would leave 127.0.0.0/8"},
        {{192, 168, 1, 1}, 1, "", "--first-ip 192.168.1.1 lies in none of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDottedAddress(c.firstIp) + " x" + std::to_string(c.count));
        std::string error;
        const auto cameras = Generate(c.firstIp, c.count, error);
        if (c.error.empty()) {
            ASSERT_EQ(error, "");
            ASSERT_EQ(cameras.size(), c.count);
            EXPECT_EQ(FormatDottedAddress(cameras.back().address), c.last);
            EXPECT_EQ(cameras.back().record.ipAddress(), cameras.back().address);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(CamsimAddressBlocks, CamerasOfOneSeedInDifferentBlocksNeverShareAMac) {
    std::set<MacAddress> macs;
    std::size_t total = 0;
    // The same last three bytes in every block.
    for (const Ipv4Address firstIp :
         {Ipv4Address{127, 18, 32, 1}, Ipv4Address{198, 18, 32, 1}, Ipv4Address{198, 19, 32, 1},
          Ipv4Address{127, 254, 20, 1}, Ipv4Address{169, 254, 20, 1}}) {
        std::string error;
        for (const SimCamera& camera : Generate(firstIp, 20, error)) {
            macs.insert(camera.record.macAddress());
            ++total;
        }
        ASSERT_EQ(error, "");
    }
    EXPECT_EQ(macs.size(), total);
}

}  // namespace
}  // namespace velmora::camsim
