/*
 * Checks how the table model remembers which network card a camera answered on, and what it shows
 * from that. The fixture gives the model two cards with neighbouring subnets and a callback that
 * stores each acknowledgement with its card. The tests feed batches in which the second list names
 * the card of the answer at the same position. They then read the result back through CardOf, the
 * tooltips and the find filter.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "browser/camera_filter_model.h"
#include "browser/camera_table_model.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

// Neither index may be 0, because CardOf answers 0 for a camera that was never listed.
constexpr CardIndex kCardA = 2;
constexpr CardIndex kCardB = 3;
constexpr int kMacColumn = 2;
constexpr int kIpColumn = 3;

SearchPacket Answer(std::uint8_t macLast, Ipv4Address ip) {
    return test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, macLast}).ip(ip);
}

LocalCards TwoCards() {
    return {{{kCardA, "card-a", {{{198, 18, 0, 1}, {255, 255, 192, 0}}}},
             {kCardB, "card-b", {{{198, 18, 64, 1}, {255, 255, 192, 0}}}}},
            {}};
}

struct CardsFixture : testing::Test {
    // Declared before the model, whose callback appends here, so that it is destroyed after the
    // model.
    std::vector<std::pair<SearchPacket, CardIndex>> acks;
    CameraTableModel model{
        false, [this](const SearchPacket& ack, CardIndex card) { acks.emplace_back(ack, card); }};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    CardsFixture() { model.setLocalCards(TwoCards()); }
    QString Tip(int row, int column) const {
        return model.data(model.index(row, column), Qt::ToolTipRole).toString();
    }
};

TEST_F(CardsFixture, AcknowledgementsGoBackOutOfTheCardTheAnswerCameOn) {
    model.OnPacketsReceived(
        {Answer(1, {198, 18, 32, 1}), Answer(2, {198, 18, 96, 1}), Answer(2, {198, 18, 96, 1})},
        {kCardA, kCardB, kCardB});
    ASSERT_EQ(acks.size(), 1u) << "the first camera of an empty table is not acknowledged";
    EXPECT_EQ(acks[0].first.macAddress()[5], 2);
    EXPECT_EQ(acks[0].second, kCardB);
    EXPECT_EQ(model.CardOf(Answer(1, {}).macAddress()), kCardA);
    EXPECT_EQ(model.CardOf(Answer(9, {}).macAddress()), 0u) << "never listed";
}

TEST_F(CardsFixture, ACameraKeepsItsCardWhileANewSearchRefillsTheTable) {
    model.OnPacketsReceived({Answer(1, {198, 18, 32, 1})}, {kCardA});
    // Clearing the rows must not clear the remembered cards, or CardOf would give 0 here.
    model.RemoveAllRows();
    EXPECT_EQ(model.CardOf(Answer(1, {}).macAddress()), kCardA);
    // Moved to the other switch: the latest listing counts.
    model.OnPacketsReceived({Answer(1, {198, 18, 32, 1})}, {kCardB});
    EXPECT_EQ(model.CardOf(Answer(1, {}).macAddress()), kCardB);
}

TEST_F(CardsFixture, TheMacCellNamesTheCardsAndTheFlagsTheirSubnets) {
    // Both addresses lie in card-a's subnet, but camera 2 came in on card-b, so its row alone
    // carries the subnet flag.
    model.OnPacketsReceived({Answer(1, {198, 18, 32, 1}), Answer(2, {198, 18, 32, 2})},
                            {kCardA, kCardB});
    EXPECT_EQ(Tip(0, kMacColumn), QStringLiteral("On card-a"));
    EXPECT_EQ(Tip(0, kIpColumn), QString()) << "only the MAC cell names the card";
    EXPECT_TRUE(Tip(1, kIpColumn)
                    .contains(QStringLiteral("Outside the subnets of card-b: "
                                             "198.18.64.0/18")))
        << Tip(1, kIpColumn).toStdString();

    // A repeat on the other card raises the two-cards flag on that row alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.OnPacketsReceived({Answer(1, {198, 18, 32, 1})}, {kCardB});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(Tip(0, kMacColumn).startsWith(QStringLiteral("On card-a, card-b\n")));
    EXPECT_TRUE(
        Tip(0, kIpColumn).contains(QStringLiteral("Answers on two cards (card-a, card-b)")));
}

TEST_F(CardsFixture, TheFindFieldMatchesTheCardName) {
    CameraFilterModel shown(model);
    model.OnPacketsReceived(
        {Answer(1, {198, 18, 32, 1}), Answer(2, {198, 18, 96, 2}), Answer(3, {198, 18, 96, 3})},
        {kCardA, kCardB, kCardB});
    shown.setFindText(QStringLiteral("CARD-B"));
    EXPECT_EQ(shown.rowCount(), 2);
    // Found again once the first camera also answers on card B.
    model.OnPacketsReceived({Answer(1, {198, 18, 32, 1})}, {kCardB});
    // The table gains no row from the repeat, so the filter reaches 3 only by testing the changed
    // row again.
    EXPECT_EQ(shown.rowCount(), 3);
}

}  // namespace
}  // namespace velmora
