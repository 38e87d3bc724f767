#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "browser/camera_table_model.h"
#include "net/local_addresses.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Answer(std::uint8_t macLast, Ipv4Address ip) {
    return test::SampleAnswer({0xAA, 0xBB, 0, 0, 0, macLast}).ip(ip);
}

struct FlagsFixture : testing::Test {
    CameraTableModel model{false, {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    QColor Tint(int row) const {
        return model.data(model.index(row, 3), Qt::BackgroundRole).value<QColor>();
    }
    QString Tip(int row) const {
        return model.data(model.index(row, 5), Qt::ToolTipRole).toString();
    }
    std::vector<int> ChangedRows(const QSignalSpy& spy) const {
        std::vector<int> rows;
        for (const QList<QVariant>& call : spy) {
            const QModelIndex top = call.at(0).toModelIndex();
            const QModelIndex bottom = call.at(1).toModelIndex();
            EXPECT_EQ(top.column(), 0);
            EXPECT_EQ(bottom.column(), model.columnCount() - 1) << "the whole row is tinted";
            rows.push_back(top.row());
        }
        return rows;
    }
};

// Two devices answering with one MAC are one row, tinted and named as a
// conflict: the table keeps its first answer, the directory knows both.
TEST_F(FlagsFixture, TwoDevicesOnOneMacAreOneRowTintedAsAConflict) {
    ReceivedAnswers first;
    first.packets = {Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 6})};
    first.cards = {0, 0};
    first.sources = {{127, 0, 10, 1}, {127, 0, 10, 2}};
    model.OnAnswersReceived(first, 1);
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::BackgroundRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ReceivedAnswers clone;
    clone.packets = {Answer(1, {10, 0, 0, 9})};
    clone.cards = {0};
    clone.sources = {{127, 0, 10, 3}};
    model.OnAnswersReceived(clone, 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{0})) << "the listed row repaints";
    EXPECT_TRUE(model.flags(0).sameMac);
    EXPECT_FALSE(model.flags(1).sameMac);
    EXPECT_TRUE(Tint(0).isValid());
    EXPECT_EQ(Tip(0), QStringLiteral(
                          "Two devices answer with this MAC: from 127.0.10.1 and from 127.0.10.3"));
    EXPECT_EQ(model.cameras().row(0).record.ipAddress(), (Ipv4Address{10, 0, 0, 5}))
        << "the table keeps the first answer";
    EXPECT_EQ(model.directory()
                  .FindCamera(model.cameras().row(0).record.macAddress())
                  ->last.record.ipAddress(),
              (Ipv4Address{10, 0, 0, 9}))
        << "the directory's camera now is its last answer";
}

TEST_F(FlagsFixture, SameIpRowsAreRedAndNameEachOtherBothWays) {
    model.OnPacketsReceived({Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 6})});
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(Tip(0).isEmpty());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.OnPacketsReceived({Answer(3, {10, 0, 0, 5})});
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{0})) << "the row listed before repaints";
    const QColor red = Tint(0);
    ASSERT_TRUE(red.isValid());
    EXPECT_GT(red.red(), red.green() * 2);
    EXPECT_LT(red.lightness(), 100) << "muted for the dark table";
    EXPECT_EQ(Tint(2), red);
    EXPECT_EQ(Tip(0), QStringLiteral("Same IP address as AA:BB:00:00:00:03"));
    EXPECT_EQ(Tip(2), QStringLiteral("Same IP address as AA:BB:00:00:00:01"));

    changed.clear();
    model.RemoveRows({2, 1});
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{0}));
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::BackgroundRole).isValid());
}

TEST_F(FlagsFixture, RowsOutsideEveryLocalSubnetAreAmberAndNameThem) {
    model.OnPacketsReceived({Answer(1, {192, 168, 1, 20}), Answer(2, {10, 0, 0, 6})});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setLocalSubnets(
        {{{192, 168, 1, 2}, {255, 255, 255, 0}}, {{127, 0, 0, 1}, {255, 0, 0, 0}}});
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{1}));
    const QColor amber = Tint(1);
    ASSERT_TRUE(amber.isValid());
    EXPECT_GT(amber.red(), amber.blue() * 2);
    EXPECT_GT(amber.green(), amber.blue() * 2);
    EXPECT_NE(amber, Tint(0));
    EXPECT_EQ(Tip(1), QStringLiteral("Outside this PC's subnets: 192.168.1.0/24, 127.0.0.0/8"));

    model.OnPacketsReceived({Answer(3, {10, 0, 0, 6})});
    EXPECT_EQ(Tint(1).red(), Tint(2).red()) << "a same-IP row shows red before amber";
    EXPECT_TRUE(Tip(2).contains(QStringLiteral("Same IP address as AA:BB:00:00:00:02")));
    EXPECT_TRUE(Tip(2).contains(QStringLiteral("Outside this PC's subnets")));
}

TEST(LocalSubnets, LoopbackCarriesItsNetMask) {
    const LocalSubnetsResult all = LocalAddressSource::Interface("lo").ResolveSubnets();
    ASSERT_TRUE(all.error.empty()) << all.error;
    const Ipv4Subnet loopback{{127, 0, 0, 1}, {255, 0, 0, 0}};
    EXPECT_NE(std::find(all.subnets.begin(), all.subnets.end(), loopback), all.subnets.end());

    const LocalSubnetsResult fixed =
        LocalAddressSource::Fixed({{127, 0, 0, 1}, {10, 250, 250, 250}}).ResolveSubnets();
    const std::vector<Ipv4Subnet> expected = {loopback,
                                              {{10, 250, 250, 250}, {255, 255, 255, 255}}};
    EXPECT_EQ(fixed.subnets, expected);
    EXPECT_EQ(LocalAddressSource::Fixed({{127, 0, 0, 1}}).Resolve().addresses.size(), 1u);
}

}  // namespace
}  // namespace velmora
