// The camera table's cells: the widest texts fit whole at the columns' widths
// in the table's font, and a cut text shows whole as its tooltip.
#include <QFontInfo>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "ui/table_font.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// The longest texts the columns can hold; the firmware column shows the
// stored decimal version in hex, eight digits at most.
SearchPacket WidestCamera(const char* version) {
    SearchPacket p = Camera(1);
    p.setMacAddress({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (const Ipv4Field field : {Ipv4Field::kIpAddress, Ipv4Field::kGateway, Ipv4Field::kNetMask,
                                  Ipv4Field::kDns1, Ipv4Field::kDns2}) {
        p.setAddress(field, {255, 255, 255, 255});
    }
    p.setFirmwareVersion(version);
    p.setRunTime(9999U * 86400U + 23U * 3600U + 59U * 60U + 59U);
    return p;
}

// The first camera is not acknowledged, so nothing is sent; the tooltip test
// still stays inside a private network like every window test that lists.
class TableCellsTest : public WindowTest {
  protected:
    void SetUp() override {
        VELMORA_SKIP_UNLESS_ISOLATED();
        Open();
        // The window sends from loopback only, so every listed camera would be
        // flagged as outside its subnet; these tests are about the texts.
        window->model().setLocalSubnets({});
        window->model().OnPacketReceived(WidestCamera("2147483647"));
        QToolTip::hideText();
    }
    void TearDown() override { QToolTip::hideText(); }

    // The tooltip a pause of the mouse over the cell brings up, or nothing.
    QString TooltipAt(int section) {
        // A hidden tooltip goes after a short delay.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QTableView* table = Table();
        const QPoint at = table->visualRect(table->model()->index(0, section)).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(TableCellsTest, WidestTextsFitWholeInTheirColumns) {
    const QFontInfo resolved(Table()->font());
    ASSERT_EQ(resolved.family(), QString::fromLatin1(kTableFontFamily))
        << "the table's font is missing: install the fonts-liberation package";
    EXPECT_EQ(resolved.pointSize(), kTableFontPoints);

    const struct {
        int section;
        const char* text;
    } cells[] = {
        {1, "7fffffff"},        {2, "FF:FF:FF:FF:FF:FF"},      {3, "255.255.255.255"},
        {4, "255.255.255.255"}, {5, "255.255.255.255"},        {6, "255.255.255.255"},
        {7, "255.255.255.255"}, {10, "9999 Day ( 23:59:59 )"},
    };
    QTableView* table = Table();
    const QFontMetrics metrics(table->font());
    const int grid = table->showGrid() ? 1 : 0;
    const int margin =
        table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.text);
        const QString text = QString::fromLatin1(cell.text);
        ASSERT_EQ(Column(cell.section).value(0), text);
        const int room = Header()->sectionSize(cell.section) - grid - 2 * margin;
        EXPECT_GE(room, metrics.horizontalAdvance(text)) << "column " << cell.section;
        EXPECT_EQ(TooltipAt(cell.section), QString()) << "a whole text needs no tooltip";
    }
    // Hex letters are wider than digits in some faces.
    window->model().RemoveAllRows();
    window->model().OnPacketReceived(WidestCamera("2111692253"));
    ASSERT_EQ(Column(1).value(0), QStringLiteral("7ddddddd"));
    EXPECT_GE(Header()->sectionSize(1) - grid - 2 * margin,
              metrics.horizontalAdvance(QStringLiteral("7ddddddd")));
}

TEST_F(TableCellsTest, ANarrowedColumnShowsItsTextWholeAsTheTooltip) {
    constexpr int kIpSection = 3;
    Header()->resizeSection(kIpSection, 40);
    EXPECT_EQ(TooltipAt(kIpSection), QStringLiteral("255.255.255.255"));
    Header()->resizeSection(kIpSection, 90);
    EXPECT_EQ(TooltipAt(kIpSection), QString());
}

}  // namespace
}  // namespace velmora::test
