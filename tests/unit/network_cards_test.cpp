#include "protocol/network_cards.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const Ipv4Subnet kWired{{198, 18, 0, 1}, {255, 255, 192, 0}};
const Ipv4Subnet kLinkLocal{{169, 254, 10, 1}, {255, 255, 0, 0}};

CardLink Link(CardIndex index, std::string name, std::vector<Ipv4Subnet> subnets) {
    CardLink link;
    link.index = index;
    link.name = std::move(name);
    link.up = true;
    link.multicast = true;
    link.subnets = std::move(subnets);
    return link;
}

// A laptop: loopback, a wired card, Wi-Fi, a VPN tunnel that claims multicast,
// a card with only a link-local address, a card that is down, a card without
// an IPv4 address and one that cannot multicast.
std::vector<CardLink> Laptop() {
    CardLink loopback = Link(1, "lo", {{{127, 0, 0, 1}, {255, 0, 0, 0}}});
    loopback.loopback = true;
    CardLink tunnel = Link(4, "vpn0", {{{198, 18, 200, 1}, {255, 255, 255, 255}}});
    tunnel.pointToPoint = true;
    CardLink down = Link(6, "eth2", {{{198, 18, 128, 1}, {255, 255, 255, 0}}});
    down.up = false;
    CardLink silent = Link(8, "ib0", {{{198, 18, 129, 1}, {255, 255, 255, 0}}});
    silent.multicast = false;
    return {loopback,
            Link(2, "card-a", {kWired}),
            Link(3, "wlan0", {{{198, 18, 64, 1}, {255, 255, 192, 0}}}),
            tunnel,
            Link(5, "card-ll", {kLinkLocal}),
            down,
            Link(7, "eth3", {}),
            silent};
}

std::vector<std::string> Names(const std::vector<LocalCard>& cards) {
    std::vector<std::string> names;
    for (const LocalCard& card : cards) {
        names.push_back(card.name);
    }
    return names;
}

TEST(ChooseCards, EveryCardACameraMayBeBehindAndWhyTheOthersAreNot) {
    const LocalCards cards = ChooseCards(Laptop(), {});
    EXPECT_EQ(Names(cards.chosen), (std::vector<std::string>{"card-a", "wlan0", "card-ll"}));
    EXPECT_EQ(cards.chosen[0], (LocalCard{2, "card-a", {kWired}}));
    const std::vector<LeftOutCard> leftOut = {{1, "lo", "loopback"},
                                              {4, "vpn0", "point-to-point"},
                                              {6, "eth2", "down"},
                                              {7, "eth3", "no IPv4 address"},
                                              {8, "ib0", "no multicast"}};
    EXPECT_EQ(cards.leftOut, leftOut);
}

TEST(ChooseCards, NamedCardsAreTakenWhateverTheirKind) {
    struct Case {
        std::vector<std::string> named;
        std::vector<std::string> chosen;
        std::string firstLeftOutReason;  // of the first named card not chosen
    };
    const Case cases[] = {
        {{"lo"}, {"lo"}, ""},
        {{"vpn0", "card-a"}, {"card-a", "vpn0"}, ""},
        {{"card-ll"}, {"card-ll"}, ""},
        {{"eth2"}, {}, "down"},
        {{"eth3"}, {}, "no IPv4 address"},
        {{"nosuch0", "card-a"}, {"card-a"}, "no such card"},
    };
    for (const Case& c : cases) {
        const LocalCards cards = ChooseCards(Laptop(), c.named);
        EXPECT_EQ(Names(cards.chosen), c.chosen) << c.named.front();
        std::string reason;
        for (const LeftOutCard& card : cards.leftOut) {
            if (std::find(c.named.begin(), c.named.end(), card.name) != c.named.end()) {
                reason = card.reason;
                break;
            }
        }
        EXPECT_EQ(reason, c.firstLeftOutReason) << c.named.front();
        // Every card that is not named is left out as such.
        for (const LeftOutCard& card : cards.leftOut) {
            if (std::find(c.named.begin(), c.named.end(), card.name) == c.named.end()) {
                EXPECT_EQ(card.reason, "not named") << card.name;
            }
        }
    }
}

TEST(ChooseCards, DescriptionsNameEachCardWithItsOwnAddresses) {
    const LocalCards cards = ChooseCards(Laptop(), {});
    EXPECT_EQ(DescribeChosenCards(cards.chosen),
              "card-a (198.18.0.1/18), wlan0 (198.18.64.1/18), card-ll (169.254.10.1/16)");
    EXPECT_EQ(DescribeLeftOutCards({{1, "lo", "loopback"}, {4, "vpn0", "point-to-point"}}),
              "lo (loopback), vpn0 (point-to-point)");
    EXPECT_EQ(DescribeChosenCards({}), "none");
    EXPECT_EQ(DescribeLeftOutCards({}), "none");
}

}  // namespace
}  // namespace velmora
