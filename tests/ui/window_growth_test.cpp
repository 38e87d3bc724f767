// The main window past its start size: it opens at the start size, which is
// also its least, and can be resized and maximised; the table takes the new
// room, the buttons keep their pixels and the bottom row moves down with the
// window.
#include <map>
#include <numeric>

#include <QScrollBar>

#include "window_fixture.h"

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.left() << ", " << rect.top() << ", " << rect.width() << " x " << rect.height();
}

namespace velmora::test {
namespace {

class WindowGrowthTest : public WindowTest {
  protected:
    // Every control of the window and where it sits now, by object name.
    std::map<QString, QRect> Geometries() const {
        std::map<QString, QRect> rects;
        for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().isEmpty() && !child->isWindow()) {
                rects[child->objectName()] = child->geometry();
            }
        }
        return rects;
    }

    void List(int count) {
        std::vector<SearchPacket> cameras;
        for (int i = 1; i <= count; ++i) {
            cameras.push_back(Camera(static_cast<std::uint8_t>(i)));
        }
        window->model().OnPacketsReceived(std::move(cameras));
        // The table lays out its scroll bars later: more rows than it shows.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Table()->verticalScrollBar()->isVisible(); }));
    }

    void ResizeTo(QSize size) {
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([this, size] { return window->size() == size; }));
        // The table lays out its scroll bars and rows in posted events.
        QCoreApplication::processEvents();
    }

    // The table rows the viewport shows, whole or cut.
    int RowsShown() const {
        QTableView* table = Table();
        const int last = table->rowAt(table->viewport()->height() - 1);
        return last < 0 ? table->model()->rowCount() : last + 1;
    }
};

TEST_F(WindowGrowthTest, OpensAtTheStartSizeAsItsLeastAndCanBeMaximised) {
    Open();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window->frameGeometry().size(), QSize(975, 600));
    // The least is the start size, frame and all.
    const QSize start = window->size();
    EXPECT_EQ(window->minimumSize(), start);
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    const std::map<QString, QRect> placed = Geometries();
    window->resize(800, 500);  // below the least: the window stays at the start size
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), start);
    EXPECT_EQ(Geometries(), placed);

    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isMaximized(); }));
    const QSize maximised = window->size();
    ASSERT_TRUE(QTest::qWaitFor([this, maximised, start] {
        return Table()->geometry().size() == QSize(940, 460) + (maximised - start);
    })) << "at "
        << maximised.width() << " x " << maximised.height();
}

TEST_F(WindowGrowthTest, TheTableTakesTheRoomAndTheBottomRowMovesDown) {
    Open();
    List(200);
    const std::map<QString, QRect> start = Geometries();
    const QSize startSize = window->size();
    const int startRows = RowsShown();
    const QStringList bottomRow = {QStringLiteral("modeLabel"),      QStringLiteral("versionLabel"),
                                   QStringLiteral("statusLine"),     QStringLiteral("findEdit"),
                                   QStringLiteral("findCountLabel"), QStringLiteral("findLabel")};
    for (const QSize size : {QSize(1600, 1000), QSize(1200, 640), QSize(975, 1000)}) {
        SCOPED_TRACE(size.width());
        ResizeTo(size);
        const QSize growth = size - startSize;
        for (const auto& [name, rect] : Geometries()) {
            SCOPED_TRACE(name.toStdString());
            if (name == QStringLiteral("cameraTable")) {
                EXPECT_EQ(rect, QRect(10, 70, 940 + growth.width(), 460 + growth.height()));
            } else if (bottomRow.contains(name)) {
                EXPECT_EQ(rect, start.at(name).translated(0, growth.height()));
                EXPECT_GE(rect.top(), Table()->geometry().bottom());
            } else {
                EXPECT_EQ(rect, start.at(name)) << "buttons and fields keep their pixels";
            }
        }
        EXPECT_GT(RowsShown(), startRows + growth.height() / 25);
    }
    // Back at the start size every control is where it started, to the pixel.
    ResizeTo(startSize);
    EXPECT_EQ(Geometries(), start);
    EXPECT_EQ(RowsShown(), startRows);
}

TEST_F(WindowGrowthTest, AdministratorModeShowsEveryColumnFrom1280Wide) {
    Open(true);
    List(200);
    QHeaderView* header = Header();
    const auto widths = [header] {
        QList<int> sizes;
        for (int section = 0; section < header->count(); ++section) {
            sizes << header->sectionSize(section);
        }
        return sizes;
    };
    const QList<int> startWidths = widths();
    ASSERT_EQ(startWidths.size(), 15);
    const int sum = std::accumulate(startWidths.begin(), startWidths.end(), 0);
    EXPECT_EQ(sum, 1025);
    EXPECT_GT(Table()->horizontalScrollBar()->maximum(), 0) << "at the start size DHCP is hidden";

    // 1,280 pixels wide, frame included.
    const int frame = window->frameGeometry().width() - window->width();
    ResizeTo({1280 - frame, window->height()});
    ASSERT_EQ(window->frameGeometry().width(), 1280);
    EXPECT_EQ(widths(), startWidths) << "the table widens, not the columns";
    EXPECT_EQ(Table()->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(Table()->horizontalScrollBar()->isVisible());
    const int last = header->count() - 1;
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
              Table()->viewport()->width());
}

}  // namespace
}  // namespace velmora::test
