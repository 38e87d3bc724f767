#include <algorithm>

#include <gtest/gtest.h>

#include "cameras/camera_list.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Answer(std::uint8_t macLast, Ipv4Address ip) {
    return test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, macLast}).ip(ip);
}

void Add(CameraList& list, std::vector<SearchPacket> answers,
         std::vector<std::size_t>* changed = nullptr) {
    for (SearchPacket& answer : answers) {
        list.AcceptAnswer(answer);
    }
    list.CommitStaged(changed);
}

std::vector<bool> SameIp(const CameraList& list) {
    std::vector<bool> flags;
    for (std::size_t k = 0; k < list.size(); ++k) {
        flags.push_back(list.flags(k).sameIp);
    }
    return flags;
}

TEST(CameraListFlags, SameIpFollowsIntakeRemovalSortAndClear) {
    CameraList list;
    std::vector<std::size_t> changed;
    Add(list, {Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 6})}, &changed);
    EXPECT_EQ(SameIp(list), (std::vector<bool>{false, false}));
    EXPECT_TRUE(changed.empty());

    Add(list, {Answer(3, {10, 0, 0, 5})}, &changed);
    EXPECT_EQ(SameIp(list), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(changed, (std::vector<std::size_t>{0})) << "the partner listed before changes too";
    EXPECT_EQ(list.SameIpMacs(2), (std::vector<MacAddress>{{0xAA, 0xBB, 0, 0, 0, 1}}));

    changed.clear();
    Add(list, {Answer(4, {10, 0, 0, 5})}, &changed);
    EXPECT_TRUE(changed.empty()) << "the group was flagged already";
    std::vector<MacAddress> others = list.SameIpMacs(0);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others,
              (std::vector<MacAddress>{{0xAA, 0xBB, 0, 0, 0, 3}, {0xAA, 0xBB, 0, 0, 0, 4}}));

    list.Reorder({3, 2, 1, 0});
    EXPECT_EQ(SameIp(list), (std::vector<bool>{true, true, false, true}));

    EXPECT_TRUE(list.RemoveRows({0}).empty()) << "two rows still share the address";
    const std::vector<std::size_t> lost = list.RemoveRows({0});  // camera 3
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(list.row(lost[0]).record.macAddress()[5], 1);
    EXPECT_EQ(SameIp(list), (std::vector<bool>{false, false}));

    list.Clear();
    Add(list, {Answer(7, {10, 0, 0, 5})});
    EXPECT_EQ(SameIp(list), (std::vector<bool>{false})) << "the cleared rows left no trace";
}

TEST(CameraListFlags, OtherSubnetNeedsLocalSubnetsAndFollowsThem) {
    CameraList list;
    Add(list, {Answer(1, {192, 168, 1, 20}), Answer(2, {10, 0, 0, 6})});
    EXPECT_FALSE(list.flags(0).otherSubnet) << "no subnets known, no flag";

    std::vector<std::size_t> changed;
    list.SetLocalSubnets({{{192, 168, 1, 2}, {255, 255, 255, 0}}}, &changed);
    EXPECT_EQ(changed, (std::vector<std::size_t>{1}));
    EXPECT_FALSE(list.flags(0).otherSubnet);
    EXPECT_TRUE(list.flags(1).otherSubnet);

    Add(list, {Answer(3, {192, 168, 2, 1}), Answer(4, {192, 168, 1, 255})});
    EXPECT_TRUE(list.flags(2).otherSubnet);
    EXPECT_FALSE(list.flags(3).otherSubnet);
    list.RemoveRows({0});
    EXPECT_TRUE(list.flags(0).otherSubnet) << "flags move with their rows";
    EXPECT_FALSE(list.flags(2).otherSubnet);

    changed.clear();
    EXPECT_EQ(RowFlagNames(list.flags(0)), (std::vector<std::string_view>{"other_subnet"}));
    EXPECT_EQ(RowFlagNames({.sameIp = true, .otherSubnet = true}),
              (std::vector<std::string_view>{"same_ip", "other_subnet"}));
    EXPECT_TRUE(RowFlagNames({}).empty());
    list.SetLocalSubnets({}, &changed);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_FALSE(list.flags(0).otherSubnet);
}

TEST(Ipv4Subnet, MasksNetworksAndTexts) {
    EXPECT_EQ(MaskPrefix({255, 255, 255, 0}), 24);
    EXPECT_EQ(MaskPrefix({0, 0, 0, 0}), 0);
    EXPECT_EQ(MaskPrefix({255, 255, 255, 255}), 32);
    EXPECT_EQ(MaskPrefix({255, 0, 255, 0}), std::nullopt);
    EXPECT_EQ(MaskPrefix({255, 255, 255, 1}), std::nullopt);
    const Ipv4Subnet subnet{{172, 16, 5, 77}, {255, 255, 252, 0}};
    EXPECT_EQ(subnet.network(), (Ipv4Address{172, 16, 4, 0}));
    EXPECT_EQ(subnet.broadcast(), (Ipv4Address{172, 16, 7, 255}));
    EXPECT_TRUE(subnet.Contains({172, 16, 7, 1}));
    EXPECT_FALSE(subnet.Contains({172, 16, 8, 1}));
    EXPECT_EQ(subnet.text(), "172.16.4.0/22");
}

}  // namespace
}  // namespace velmora
