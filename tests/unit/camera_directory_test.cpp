#include "cameras/camera_directory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

constexpr MacAddress kMacA = {0x02, 0, 0, 0, 0, 0x0A};
constexpr MacAddress kMacB = {0x02, 0, 0, 0, 0, 0x0B};
constexpr Ipv4Address kFromA = {127, 0, 10, 1};
constexpr Ipv4Address kFromB = {127, 0, 10, 2};
constexpr CardIndex kCard1 = 1;
constexpr CardIndex kCard2 = 2;

DirectoryAnswer Answer(const MacAddress& mac, const Ipv4Address& ip, const Ipv4Address& from,
                       std::uint64_t round, CardIndex card = kCard1) {
    return {test::SampleAnswer(mac).ip(ip).runTime(5), {}, card, from, round};
}

TEST(CameraDirectory, TheCameraNowIsItsLastAnswer) {
    CameraDirectory cameras;
    EXPECT_EQ(cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 1)), DirectoryTake::kNew);
    EXPECT_EQ(cameras.Take(Answer(kMacA, {10, 0, 0, 9}, kFromA, 1)), DirectoryTake::kKnown);
    ASSERT_EQ(cameras.size(), 1U);
    EXPECT_EQ(cameras.camera(0).last.record.ipAddress(), (Ipv4Address{10, 0, 0, 9}));
    EXPECT_EQ(CamerasNow(cameras)[0].ipAddress(), (Ipv4Address{10, 0, 0, 9}));
    EXPECT_EQ(cameras.Texts(0)[static_cast<std::size_t>(CameraColumn::kIp)], "10.0.0.9");
    // One source giving two records is one camera.
    EXPECT_FALSE(cameras.flags(0).sameMac);
}

TEST(CameraDirectory, NotAnAnswerIsNotKept) {
    CameraDirectory cameras;
    SearchPacket ack = test::SampleAnswer(kMacA);
    ack.setOp(PKT_ACK);
    EXPECT_EQ(cameras.Take({ack}), DirectoryTake::kRejected);
    EXPECT_EQ(cameras.Take({test::SampleAnswer(kMacA).version("Ufi1.0")}),
              DirectoryTake::kRejected);
    EXPECT_EQ(cameras.size(), 0U);
}

TEST(CameraDirectory, SameMacNeedsTwoSourcesInTheSameRounds) {
    struct Case {
        const char* name;
        std::vector<DirectoryAnswer> answers;
        bool sameMac;
    };
    const Case cases[] = {
        {"two sources, one round",
         {Answer(kMacA, {10, 0, 0, 5}, kFromA, 1), Answer(kMacA, {10, 0, 0, 6}, kFromB, 1)},
         true},
        {"two sources answering every round",
         {Answer(kMacA, {10, 0, 0, 5}, kFromA, 1), Answer(kMacA, {10, 0, 0, 6}, kFromB, 2),
          Answer(kMacA, {10, 0, 0, 5}, kFromA, 3), Answer(kMacA, {10, 0, 0, 6}, kFromB, 3)},
         true},
        // A camera that took a new address answers from it afterwards only.
        {"one camera moving to a new source",
         {Answer(kMacA, {10, 0, 0, 5}, kFromA, 1), Answer(kMacA, {10, 0, 0, 5}, kFromA, 2),
          Answer(kMacA, {10, 0, 0, 6}, kFromB, 3), Answer(kMacA, {10, 0, 0, 6}, kFromB, 4)},
         false},
        {"one source on two cards",
         {Answer(kMacA, {10, 0, 0, 5}, kFromA, 1, kCard1),
          Answer(kMacA, {10, 0, 0, 5}, kFromA, 1, kCard2)},
         false},
        {"sources not known",
         {Answer(kMacA, {10, 0, 0, 5}, {}, 1), Answer(kMacA, {10, 0, 0, 6}, {}, 1)},
         false},
    };
    for (const Case& c : cases) {
        CameraDirectory cameras;
        for (const DirectoryAnswer& answer : c.answers) {
            cameras.Take(answer);
        }
        ASSERT_EQ(cameras.size(), 1U) << c.name;
        EXPECT_EQ(cameras.flags(0).sameMac, c.sameMac) << c.name;
        EXPECT_EQ(AnySameMac(cameras), c.sameMac) << c.name;
    }
}

TEST(CameraDirectory, SameMacNamesBothSources) {
    CameraDirectory cameras;
    cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 1));
    cameras.Take(Answer(kMacA, {10, 0, 0, 6}, kFromB, 1));
    EXPECT_EQ(cameras.SameMacText(0),
              "two devices answer as 02:00:00:00:00:0A: from 127.0.10.1 and from 127.0.10.2");
    EXPECT_EQ(RowFlagNames(cameras.flags(0)), (std::vector<std::string_view>{"same_mac"}));
    EXPECT_EQ(cameras.SameMacText(CameraDirectory::npos), "");
}

TEST(CameraDirectory, SameIpFollowsTheLastAnswers) {
    CameraDirectory cameras;
    cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 1));
    cameras.Take(Answer(kMacB, {10, 0, 0, 5}, kFromB, 1));
    EXPECT_TRUE(cameras.flags(0).sameIp);
    EXPECT_EQ(cameras.MacsAt({10, 0, 0, 5}, kMacA), (std::vector<MacAddress>{kMacB}));
    // B moves away: neither is flagged any more.
    cameras.Take(Answer(kMacB, {10, 0, 0, 7}, kFromB, 2));
    EXPECT_FALSE(cameras.flags(0).sameIp);
    EXPECT_FALSE(cameras.flags(1).sameIp);
    EXPECT_TRUE(cameras.MacsAt({10, 0, 0, 5}, kMacA).empty());
    const std::vector<ListedAddress> listed = ListedAddresses(cameras);
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[1].address, (Ipv4Address{10, 0, 0, 7}));
}

TEST(CameraDirectory, CardsAndSubnetsJudgeTheLastAnswer) {
    CameraDirectory cameras;
    cameras.SetLocalCards({{{kCard1, "card-a", {{{10, 0, 0, 1}, {255, 255, 255, 0}}}},
                            {kCard2, "card-b", {{{10, 0, 9, 1}, {255, 255, 255, 0}}}}},
                           {}});
    cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 1, kCard1));
    EXPECT_FALSE(cameras.flags(0).otherSubnet);
    EXPECT_FALSE(cameras.flags(0).twoCards);
    // Now answering on card-b with card-a's subnet: outside, and on two cards.
    cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 2, kCard2));
    EXPECT_TRUE(cameras.flags(0).otherSubnet);
    EXPECT_TRUE(cameras.flags(0).twoCards);
    EXPECT_EQ(cameras.cardJudging().Name(kCard2), "card-b");
}

TEST(CameraDirectory, PastItsLimitNewMacsAreCountedNotKept) {
    CameraDirectory cameras(DirectoryLimits{2});
    cameras.Take(Answer(kMacA, {10, 0, 0, 5}, kFromA, 1));
    cameras.Take(Answer(kMacB, {10, 0, 0, 6}, kFromB, 1));
    const MacAddress third = {0x02, 0, 0, 0, 0, 0x0C};
    EXPECT_EQ(cameras.Take(Answer(third, {10, 0, 0, 7}, kFromB, 1)), DirectoryTake::kFull);
    EXPECT_EQ(cameras.Take(Answer(third, {10, 0, 0, 7}, kFromB, 2)), DirectoryTake::kFull);
    // A known camera still counts.
    EXPECT_EQ(cameras.Take(Answer(kMacA, {10, 0, 0, 8}, kFromA, 2)), DirectoryTake::kKnown);
    EXPECT_EQ(cameras.size(), 2U);
    EXPECT_EQ(cameras.turnedAway(), 2U);
    EXPECT_EQ(cameras.Find(third), CameraDirectory::npos);
    cameras.Clear();
    EXPECT_EQ(cameras.size(), 0U);
    EXPECT_EQ(cameras.turnedAway(), 0U);
}

TEST(CameraDirectory, ASourceFloodKeepsItsBound) {
    CameraDirectory cameras;
    for (std::uint8_t k = 1; k < 50; ++k) {
        cameras.Take(Answer(kMacA, {10, 0, 0, 5}, {127, 0, 11, k}, 1));
    }
    EXPECT_EQ(cameras.camera(0).sources.size(), SourceHistory::kMaxSources);
    EXPECT_EQ(cameras.camera(0).answers, 49U);
}

}  // namespace
}  // namespace velmora
