// Each camera's outcome of a command as the table shows it: a tint for the
// whole row and the lead line of its tooltip, kept by MAC.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "browser/camera_table_model.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

constexpr int kIpSection = 3;
constexpr int kUpdateSection = 11;

MacAddress Mac(std::uint8_t last) {
    return {0xAA, 0xBB, 0, 0, 0, last};
}

SearchPacket Answer(std::uint8_t macLast, Ipv4Address ip) {
    return test::SampleAnswer(Mac(macLast)).ip(ip);
}

SearchPacket Answer(std::uint8_t macLast) {
    return Answer(macLast, {10, 0, 0, macLast});
}

RowMark Verified() {
    return {true, "verified: as asked", "OK"};
}

RowMark NotBack() {
    return {false, "not back: no answer within 120 s", "not back"};
}

struct MarksFixture : testing::Test {
    CameraTableModel model{false, {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    std::size_t RowOf(std::uint8_t macLast) const {
        return model.cameras().FindByMac(Mac(macLast));
    }
    QColor Tint(std::size_t row, int section = kIpSection) const {
        return model.data(model.index(static_cast<int>(row), section), Qt::BackgroundRole)
            .value<QColor>();
    }
    QString Tip(std::size_t row, int section = kIpSection) const {
        return model.data(model.index(static_cast<int>(row), section), Qt::ToolTipRole).toString();
    }
    // The text of the camera's mark as the model finds it by row, or "none".
    std::string MarkOf(std::uint8_t macLast) const {
        const std::size_t row = RowOf(macLast);
        EXPECT_NE(row, CameraList::npos) << "camera " << int{macLast} << " is not listed";
        const RowMark* mark = model.rowMark(row);
        return mark == nullptr ? "none" : mark->text;
    }
    // Every row a dataChanged notice covered, in the order told.
    std::vector<int> ChangedRows(const QSignalSpy& spy) const {
        std::vector<int> rows;
        for (const QList<QVariant>& call : spy) {
            const QModelIndex top = call.at(0).toModelIndex();
            const QModelIndex bottom = call.at(1).toModelIndex();
            EXPECT_EQ(top.column(), 0) << "every cell of the row is tinted";
            EXPECT_EQ(bottom.column(), model.columnCount() - 1);
            const auto roles = call.at(2).value<QList<int>>();
            EXPECT_TRUE(roles.contains(Qt::BackgroundRole));
            EXPECT_TRUE(roles.contains(Qt::ForegroundRole)) << "each tint brings its text colour";
            EXPECT_TRUE(roles.contains(Qt::ToolTipRole));
            EXPECT_TRUE(roles.contains(Qt::DisplayRole)) << "the UPDATE cell says the outcome";
            for (int row = top.row(); row <= bottom.row(); ++row) {
                rows.push_back(row);
            }
        }
        return rows;
    }
};

TEST_F(MarksFixture, AMarkStaysWithItsCameraThroughSortRemovalAndANewSearch) {
    model.OnPacketsReceived({Answer(1), Answer(2), Answer(3)});
    // Camera 9 is not listed yet: its mark waits for it.
    model.setRowMarks(
        {{MacKey(Mac(1)), Verified()}, {MacKey(Mac(3)), NotBack()}, {MacKey(Mac(9)), Verified()}});
    const QColor verified = Tint(RowOf(1));
    const QColor notBack = Tint(RowOf(3));
    ASSERT_TRUE(verified.isValid());
    ASSERT_TRUE(notBack.isValid());
    EXPECT_FALSE(model.data(model.index(static_cast<int>(RowOf(2)), kIpSection), Qt::BackgroundRole)
                     .isValid());

    model.sort(kIpSection, Qt::DescendingOrder);
    ASSERT_EQ(RowOf(3), 0u) << "the sort moved the rows";
    EXPECT_EQ(MarkOf(1), Verified().text);
    EXPECT_EQ(MarkOf(2), "none");
    EXPECT_EQ(MarkOf(3), NotBack().text);
    EXPECT_EQ(Tint(RowOf(1)), verified);
    EXPECT_EQ(Tint(RowOf(3)), notBack);

    model.RemoveRows({RowOf(3)});
    EXPECT_EQ(MarkOf(1), Verified().text);
    EXPECT_EQ(MarkOf(2), "none") << "the removed camera's mark went to no other row";

    // A new search clears the rows, not the marks; the cameras come back in
    // another order, and one for the first time.
    model.RemoveAllRows();
    model.OnPacketsReceived({Answer(9), Answer(2), Answer(3), Answer(1)});
    EXPECT_EQ(MarkOf(9), Verified().text);
    EXPECT_EQ(MarkOf(2), "none");
    EXPECT_EQ(MarkOf(3), NotBack().text);
    EXPECT_EQ(MarkOf(1), Verified().text);
    EXPECT_EQ(Tint(RowOf(9)), verified);
    EXPECT_EQ(Tint(RowOf(3)), notBack);
}

TEST_F(MarksFixture, TintsTellVerifiedFromEveryOtherOutcomeAndFromTheFlags) {
    // Rows 1 and 2 share an address; row 3 lies outside this PC's subnet.
    model.OnPacketsReceived({Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 5}),
                             Answer(3, {192, 168, 9, 9}), Answer(4), Answer(5)});
    model.setLocalSubnets({{{10, 0, 0, 1}, {255, 0, 0, 0}}});
    const QColor sameIp = Tint(RowOf(1));
    const QColor otherSubnet = Tint(RowOf(3));
    ASSERT_TRUE(sameIp.isValid());
    ASSERT_TRUE(otherSubnet.isValid());

    model.setRowMarks({{MacKey(Mac(4)), Verified()},
                       {MacKey(Mac(5)), NotBack()},
                       {MacKey(Mac(2)), {false, "failed: connection refused", "failed"}},
                       {MacKey(Mac(3)), Verified()}});
    const QColor verified = Tint(RowOf(4));
    const QColor other = Tint(RowOf(5));
    ASSERT_TRUE(verified.isValid());
    ASSERT_TRUE(other.isValid());
    EXPECT_NE(verified, other);
    for (const QColor& flag : {sameIp, otherSubnet}) {
        EXPECT_NE(verified, flag);
        EXPECT_NE(other, flag);
    }
    EXPECT_EQ(Tint(RowOf(2)), other) << "the outcome is newer than the same-IP flag";
    EXPECT_EQ(Tint(RowOf(3)), verified) << "the outcome is newer than the other-subnet flag";
    EXPECT_EQ(Tint(RowOf(1)), sameIp) << "an unmarked row keeps its flag's tint";
    for (int section = 0; section < model.columnCount(); ++section) {
        EXPECT_EQ(Tint(RowOf(4), section), verified) << "section " << section;
        EXPECT_EQ(Tint(RowOf(5), section), other) << "section " << section;
    }
}

TEST_F(MarksFixture, TheMarkLeadsTheTooltipAndWhatWasThereFollowsOnItsOwnLine) {
    model.OnPacketsReceived({Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 5}), Answer(3)});
    model.setUpdateText(RowOf(3), "Fail", QStringLiteral("the camera closed the connection"));
    model.setUpdateText(RowOf(1), "Fail", QStringLiteral("no write progress"));
    model.setRowMarks(
        {{MacKey(Mac(1)), NotBack()},
         {MacKey(Mac(2)), {false, "", ""}},
         {MacKey(Mac(3)), {false, "failed: the camera closed the connection", "failed"}}});
    const QString notBack = QString::fromStdString(NotBack().text);
    const struct {
        std::uint8_t camera;
        int section;
        QString tip;
    } cases[] = {
        {1, kIpSection, notBack + QStringLiteral("\nSame IP address as AA:BB:00:00:00:02")},
        // The UPDATE cell's reason says more than the flags there, as before.
        {1, kUpdateSection, notBack + QStringLiteral("\nno write progress")},
        // A mark without a text tints the row and leaves its tooltip alone.
        {2, kIpSection, QStringLiteral("Same IP address as AA:BB:00:00:00:01")},
        {3, kIpSection, QStringLiteral("failed: the camera closed the connection")},
        {3, kUpdateSection,
         QStringLiteral("failed: the camera closed the connection\nthe camera closed the "
                        "connection")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << int{c.camera} << ", section " << c.section);
        EXPECT_EQ(Tip(RowOf(c.camera), c.section), c.tip);
    }
    ASSERT_NE(model.rowMark(RowOf(2)), nullptr);
    EXPECT_TRUE(Tint(RowOf(2)).isValid());
}

TEST_F(MarksFixture, AnEmptyMapClearsEveryMarkAndTheRowsLookAsBefore) {
    model.OnPacketsReceived({Answer(1, {10, 0, 0, 5}), Answer(2, {10, 0, 0, 5}), Answer(3)});
    const QColor sameIp = Tint(RowOf(1));
    const QString sameIpTip = Tip(RowOf(1));
    model.setRowMarks({{MacKey(Mac(1)), NotBack()}, {MacKey(Mac(3)), Verified()}});
    ASSERT_NE(Tint(RowOf(1)), sameIp);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowMarks({});
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{0, 2}));
    for (const std::size_t row : {0u, 1u, 2u}) {
        EXPECT_EQ(model.rowMark(row), nullptr) << row;
    }
    EXPECT_EQ(Tint(RowOf(1)), sameIp);
    EXPECT_EQ(Tip(RowOf(1)), sameIpTip);
    EXPECT_FALSE(
        model.data(model.index(static_cast<int>(RowOf(3)), 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(Tip(RowOf(3)).isEmpty());
    EXPECT_EQ(model.rowMark(3), nullptr) << "past the last row";
}

TEST_F(MarksFixture, OnlyRowsWhoseMarkComesGoesOrChangesRepaint) {
    for (std::uint8_t camera = 1; camera <= 6; ++camera) {
        model.OnPacketReceived(Answer(camera));
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowMarks(
        {{MacKey(Mac(2)), Verified()}, {MacKey(Mac(3)), NotBack()}, {MacKey(Mac(5)), Verified()}});
    EXPECT_EQ(ChangedRows(changed), (std::vector<int>{1, 2, 4}));

    changed.clear();
    model.setRowMarks({{MacKey(Mac(2)), Verified()},  // the same: no repaint
                       {MacKey(Mac(3)), {false, "not verified", "not verified"}},  // changed
                       {MacKey(Mac(1)), Verified()},                               // new
                       {MacKey(Mac(40)), NotBack()}});                             // not listed
    // Camera 5 lost its mark.
    std::vector<int> rows = ChangedRows(changed);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 4}));

    changed.clear();
    model.setRowMarks({{MacKey(Mac(40)), Verified()}});
    std::vector<int> cleared = ChangedRows(changed);
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (std::vector<int>{0, 1, 2}));

    changed.clear();
    model.setRowMarks({{MacKey(Mac(41)), Verified()}});
    EXPECT_EQ(changed.count(), 0) << "marks of unlisted cameras repaint nothing";
}

TEST_F(MarksFixture, TheUpdateCellSaysTheOutcomeInWordsUntilTheMarksGo) {
    model.OnPacketsReceived({Answer(1), Answer(2), Answer(3), Answer(4)});
    model.setUpdateText(RowOf(3), "Fail", QStringLiteral("no write progress"));
    model.setUpdateText(RowOf(4), "Finish");
    model.setRowMarks({{MacKey(Mac(1)), Verified()},
                       {MacKey(Mac(2)), NotBack()},
                       {MacKey(Mac(3)), {false, "failed: no write progress", "failed"}},
                       {MacKey(Mac(4)), {true, "verified: as asked", ""}}});
    const auto cell = [this](std::uint8_t camera) {
        return model.index(static_cast<int>(RowOf(camera)), kUpdateSection)
            .data()
            .toString()
            .toStdString();
    };
    const auto ip = [this](std::uint8_t camera) {
        return model.index(static_cast<int>(RowOf(camera)), kIpSection)
            .data()
            .toString()
            .toStdString();
    };
    EXPECT_EQ(cell(1), "OK");
    EXPECT_EQ(cell(2), "not back");
    EXPECT_EQ(cell(3), "failed") << "the outcome replaces the upload's own word";
    EXPECT_EQ(cell(4), "Finish") << "a mark without words leaves the cell's text";
    EXPECT_EQ(ip(1), "10.0.0.1") << "only the UPDATE cell";

    // A new search lists the cameras again: the words stay with their cameras.
    model.RemoveAllRows();
    model.OnPacketsReceived({Answer(2), Answer(1)});
    EXPECT_EQ(cell(1), "OK");
    EXPECT_EQ(cell(2), "not back");

    model.setRowMarks({});
    EXPECT_EQ(cell(1), std::string(kUpdateReady));
    EXPECT_EQ(cell(2), std::string(kUpdateReady));
}

}  // namespace
}  // namespace velmora
