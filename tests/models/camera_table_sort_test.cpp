/*
 * Checks that sorting the table moves whole rows and that everything tied to a row follows: the
 * selection, the current index and the lookup of a camera by its MAC. The fixture lists three
 * cameras out of address order and attaches a selection model, which relies on the table to update
 * its persistent indexes during a sort.
 */
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "browser/camera_table_model.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

// The tag changes nothing in the camera's identity, so two answers with different tags show which
// one a row holds.
SearchPacket Answer(std::uint8_t macLast, std::uint32_t tag = 0) {
    return test::SampleAnswer({0x02, 0, 0, 0, 0, macLast}).ip({192, 168, 0, macLast}).tag(tag);
}

constexpr int kNumberSection = 0;
constexpr int kMacSection = 2;
constexpr int kIpSection = 3;

struct SortFixture : testing::Test {
    CameraTableModel model{false, {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QItemSelectionModel selection{&model};

    void SetUp() override { model.OnPacketsReceived({Answer(10), Answer(9), Answer(200)}); }

    QStringList Column(int section) const {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row) {
            texts << model.data(model.index(row, section), Qt::DisplayRole).toString();
        }
        return texts;
    }
    QStringList SelectedMacs() const {
        QStringList macs;
        for (const QModelIndex& index : selection.selectedRows(kMacSection)) {
            macs << index.data().toString();
        }
        // Sorted so that the comparison asks which cameras are selected, not where their rows
        // stand.
        macs.sort();
        return macs;
    }
};

TEST_F(SortFixture, RowsMoveWholeAndTheSelectionStaysOnTheSameCameras) {
    selection.select(model.index(0, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);  // .10
    selection.select(model.index(2, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);  // .200
    // NoUpdate moves the current index without touching the selection made above.
    selection.setCurrentIndex(model.index(2, kIpSection), QItemSelectionModel::NoUpdate);
    const QStringList selectedBefore = SelectedMacs();

    model.sort(kIpSection, Qt::AscendingOrder);
    EXPECT_EQ(Column(kIpSection),
              (QStringList{QStringLiteral("192.168.0.9"), QStringLiteral("192.168.0.10"),
                           QStringLiteral("192.168.0.200")}));
    EXPECT_EQ(Column(kNumberSection),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}))
        << "numbers stay with their rows";
    EXPECT_EQ(SelectedMacs(), selectedBefore);
    EXPECT_EQ(selection.currentIndex().data().toString(), QStringLiteral("192.168.0.200"));

    model.sort(kIpSection, Qt::DescendingOrder);
    EXPECT_EQ(Column(kIpSection).first(), QStringLiteral("192.168.0.200"));
    EXPECT_EQ(SelectedMacs(), selectedBefore);
}

TEST_F(SortFixture, RepeatAnswersStillFindTheirRowAfterASort) {
    model.sort(kIpSection, Qt::DescendingOrder);
    // The lookup by MAC must follow the sort: camera 9 is now in row 2, and its row takes the new
    // tag instead of a fourth row appearing.
    model.OnPacketReceived(Answer(9, 77));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.record(2).tag(), 77u);
    EXPECT_EQ(model.record(2).ipAddress(), (Ipv4Address{192, 168, 0, 9}));
}

TEST_F(SortFixture, ColumnsWithoutAKeyLeaveTheOrderAlone) {
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    const QStringList before = Column(kIpSection);
    // The rows are not in address order to begin with, so a sort that fell back to some other key
    // would show in the comparison.
    for (const int section : {0, 11, 12}) {
        model.sort(section, Qt::DescendingOrder);
    }
    EXPECT_EQ(Column(kIpSection), before);
    EXPECT_EQ(layout.count(), 0);
}

}  // namespace
}  // namespace velmora
