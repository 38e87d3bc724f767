#include "browser/camera_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Answer(std::uint8_t macLast) {
    return test::SampleAnswer({0xAA, 0xbb, 0, 0, 0, macLast})
        .ip({127, 0, 10, macLast})
        .modeFlags(MODE_AUTO_IP | MODE_DHCP);
}

struct ModelFixture : testing::Test {
    std::vector<SearchPacket> acks;
    CameraTableModel model{false, [this](const SearchPacket& p, CardIndex) { acks.push_back(p); }};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    QString Text(int row, int column) const {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
};

TEST_F(ModelFixture, BatchIntakeListsEachCameraOnceAndAcknowledgesAllButTheFirst) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.OnPacketsReceived({Answer(1), Answer(2), Answer(1), Answer(3)});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted.count(), 1) << "one notice per batch";
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].op(), PKT_ACK);
    EXPECT_EQ(acks[0].macAddress(), Answer(2).macAddress());
    EXPECT_EQ(acks[1].macAddress(), Answer(3).macAddress());
    EXPECT_EQ(Text(2, 2), QStringLiteral("AA:BB:00:00:00:03"));
    EXPECT_EQ(Text(2, 3), QStringLiteral("127.0.10.3"));
    EXPECT_EQ(Text(0, 12), QStringLiteral("ON"));
    EXPECT_EQ(model.headerData(12, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("DHCP"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
}

TEST_F(ModelFixture, RemovingRowsKeepsTheIndexInStep) {
    for (std::uint8_t mac = 1; mac <= 5; ++mac) {
        model.OnPacketReceived(Answer(mac));
    }
    model.RemoveRows({0, 2, 3});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Text(0, 3), QStringLiteral("127.0.10.2"));
    EXPECT_EQ(Text(1, 3), QStringLiteral("127.0.10.5"));
    acks.clear();
    model.OnPacketsReceived({Answer(5), Answer(3)});
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].macAddress(), Answer(3).macAddress());
    model.RemoveAllRows();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ModelFixture, UpdateTextChangesOnlyThatCell) {
    model.OnPacketsReceived({Answer(1), Answer(2)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setUpdateText(1, "42%");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(Text(1, 11), QStringLiteral("42%"));
    EXPECT_EQ(Text(0, 11), QStringLiteral("Ready"));
}

TEST(CameraTableModelAdmin, AdminModeAddsTheAutoColumn) {
    CameraTableModel model(true, {});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.OnPacketReceived(Answer(1));
    ASSERT_EQ(model.columnCount(), 15);
    EXPECT_EQ(model.headerData(12, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("AUTO"));
    EXPECT_EQ(model.data(model.index(0, 12), Qt::DisplayRole).toString(), QStringLiteral("ON"));
    EXPECT_EQ(model.data(model.index(0, 13), Qt::DisplayRole).toString(), QStringLiteral("ON"));
    EXPECT_EQ(model.data(model.index(0, 14), Qt::DisplayRole).toString(),
              QStringLiteral("velmora"));
}

}  // namespace
}  // namespace velmora
