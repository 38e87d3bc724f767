// The table cells' delegate on its own: which tooltip a cell shows, and no
// focus frame around the current cell of a selected row.
#include "ui/whole_text_delegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Shows a small table with the delegate installed and two columns of 60 pixels, narrow enough to
// cut a long text while a short one fits. Tests fill the model themselves, then either ask
// TooltipAt() what a cell answers or compare pictures of the viewport.
class WholeTextDelegateTest : public testing::Test {
  protected:
    void SetUp() override {
        model.setColumnCount(2);
        view.setModel(&model);
        // The view does not take ownership of a delegate set on it; making the view its parent
        // gets it deleted.
        view.setItemDelegate(new WholeTextDelegate(&view));
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.horizontalHeader()->resizeSection(0, 60);
        view.horizontalHeader()->resizeSection(1, 60);
        view.resize(200, 120);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { QToolTip::hideText(); }

    QString TooltipAt(int row, int column) {
        // A hidden tooltip goes after a short delay.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        // visualRect() is in viewport coordinates, so the event goes to the viewport. The view
        // finds the cell from the position and passes the event to its delegate.
        const QPoint at = view.visualRect(model.index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    QStandardItemModel model;
    QTableView view;
};

TEST_F(WholeTextDelegateTest, ModelTooltipFirstThenTheWholeTextOnlyWhenCut) {
    const QString longText = QStringLiteral("a text far wider than sixty pixels");
    // An empty expected text means that no tooltip appears. A model tooltip wins even over a cut
    // text, as the third case shows.
    const struct {
        const char* name;
        QString text;
        QString modelTip;
        QString expected;
    } cases[] = {
        {"cut, no model tooltip", longText, {}, longText},
        {"whole, no model tooltip", QStringLiteral("ab"), {}, {}},
        {"cut, with a model tooltip", longText, QStringLiteral("conflict"),
         QStringLiteral("conflict")},
        {"whole, with a model tooltip", QStringLiteral("ab"), QStringLiteral("Fail: timeout"),
         QStringLiteral("Fail: timeout")},
    };
    model.setRowCount(static_cast<int>(std::size(cases)));
    int row = 0;
    for (const auto& c : cases) {
        model.setData(model.index(row, 0), c.text);
        model.setData(model.index(row, 0), c.modelTip, Qt::ToolTipRole);
        ++row;
    }
    // Rows follow the order of the cases, so the second loop must count from 0 again.
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TooltipAt(row++, 0), c.expected);
    }
}

TEST_F(WholeTextDelegateTest, TheCurrentCellOfASelectedRowHasNoFocusFrame) {
    model.setRowCount(2);
    for (int column = 0; column < 2; ++column) {
        model.setData(model.index(0, column), QStringLiteral("cell"));
    }
    // Styles draw a focus frame only for a view that has the focus. Without these waits the
    // pictures could match merely because no frame was due.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.hasFocus(); }, 2000));
    view.selectRow(0);
    QItemSelectionModel* selection = view.selectionModel();
    const auto picture = [this] { return view.viewport()->grab().toImage(); };

    // NoUpdate moves the current cell and leaves the selection alone, so row 0 stays selected in
    // both pictures and only the current cell differs.
    selection->setCurrentIndex(model.index(1, 1), QItemSelectionModel::NoUpdate);
    const QImage elsewhere = picture();
    selection->setCurrentIndex(model.index(0, 1), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(view.selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(picture(), elsewhere) << "the current cell is drawn like the rest of its row";
}

}  // namespace
}  // namespace velmora
