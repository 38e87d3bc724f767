#include <gtest/gtest.h>

#include "cameras/camera_list.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

constexpr CardIndex kCardA = 2;
constexpr CardIndex kCardB = 3;
constexpr CardIndex kVpn = 4;

SearchPacket Answer(std::uint8_t macLast, Ipv4Address ip) {
    return test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, macLast}).ip(ip);
}

// Two wired cards on their own networks; the tunnel is left out.
LocalCards TwoCards() {
    return {{{kCardA, "card-a", {{{198, 18, 0, 1}, {255, 255, 192, 0}}}},
             {kCardB, "card-b", {{{198, 18, 64, 1}, {255, 255, 192, 0}}}}},
            {{kVpn, "vpn0", "point-to-point"}}};
}

void Take(CameraList& list, SearchPacket answer, CardIndex card) {
    list.AcceptAnswer(answer, card);
}

TEST(CameraListCards, EachRowIsJudgedByTheSubnetsOfItsOwnCard) {
    CameraList list;
    list.SetLocalCards(TwoCards());
    // Card B's address behind card A is not reachable from card A, although
    // it lies in one of this PC's subnets.
    Take(list, Answer(1, {198, 18, 32, 1}), kCardA);
    Take(list, Answer(2, {198, 18, 96, 1}), kCardA);
    Take(list, Answer(3, {198, 18, 96, 2}), kCardB);
    // A card not searched from: every subnet of this PC counts.
    Take(list, Answer(4, {198, 18, 96, 3}), kVpn);
    Take(list, Answer(5, {10, 0, 0, 1}), 0);
    list.CommitStaged();
    const bool expected[] = {false, true, false, false, true};
    for (std::size_t row = 0; row < list.size(); ++row) {
        EXPECT_EQ(list.flags(row).otherSubnet, expected[row]) << row;
    }
    EXPECT_EQ(list.SubnetsJudging(1), TwoCards().chosen[0].subnets);
    EXPECT_EQ(list.SubnetsJudging(3).size(), 2u);
    EXPECT_EQ(list.CardName(kCardB), "card-b");
    EXPECT_EQ(list.CardName(kVpn), "vpn0") << "a card left out still has its name";
    EXPECT_EQ(list.CardName(99), "");

    // The same rows judged again once the cards change.
    std::vector<std::size_t> changed;
    list.SetLocalCards({{{kCardA, "card-a", {{{198, 18, 0, 1}, {255, 254, 0, 0}}}}}, {}}, &changed);
    EXPECT_EQ(changed, (std::vector<std::size_t>{1}));
    EXPECT_FALSE(list.flags(1).otherSubnet);
}

TEST(CameraListCards, ACameraOnTwoCardsIsListedOnceWithBothFirstCardFirst) {
    for (const bool committedBetween : {true, false}) {
        CameraList list;
        list.SetLocalCards(TwoCards());
        Take(list, Answer(1, {198, 18, 64, 9}), kCardB);
        Take(list, Answer(2, {198, 18, 32, 2}), kCardA);
        if (committedBetween) {
            list.CommitStaged();
        }
        Take(list, Answer(1, {198, 18, 64, 9}), kCardA);
        Take(list, Answer(1, {198, 18, 64, 9}), kCardA);  // a third answer adds nothing
        Take(list, Answer(1, {198, 18, 64, 9}), 0);       // nor does one of no known card
        const std::vector<std::size_t> newCards = list.TakeRowsOnNewCards();
        EXPECT_EQ(newCards,
                  committedBetween ? std::vector<std::size_t>{0} : std::vector<std::size_t>{})
            << "a staged row is told of as it is listed";
        list.CommitStaged();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.row(0).card, kCardB) << "its requests go out of its first answer's card";
        EXPECT_EQ(list.CardsOf(0), (std::vector<CardIndex>{kCardB, kCardA}));
        EXPECT_TRUE(list.flags(0).twoCards);
        EXPECT_FALSE(list.flags(1).twoCards);
        EXPECT_TRUE(list.TakeRowsOnNewCards().empty());
        EXPECT_EQ(RowFlagNames(list.flags(0)), (std::vector<std::string_view>{"two_cards"}));
        EXPECT_EQ(
            RowFlagNames({true, true, true, true}),
            (std::vector<std::string_view>{"same_ip", "same_mac", "other_subnet", "two_cards"}));

        // The cards move with their row.
        list.Reorder({1, 0});
        EXPECT_TRUE(list.flags(1).twoCards);
        list.RemoveRows({0});
        EXPECT_EQ(list.CardsOf(0), (std::vector<CardIndex>{kCardB, kCardA}));
    }
}

}  // namespace
}  // namespace velmora
