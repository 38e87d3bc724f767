// The find field of the main window: Ctrl+F, the filtered rows, the count, and
// commands acting on the rows that are shown.
#include <QLabel>
#include <QLineEdit>

#include "app/main_window_layout.h"
#include "drawn_contrast.h"
#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

constexpr int kIpSection = 3;

SearchPacket FoundCamera(std::uint8_t id, std::uint8_t macFirst, const char* version) {
    SearchPacket p = Camera(id);
    p.setMacAddress({macFirst, 0, 0, 0, 0, id});
    p.setFirmwareVersion(version);
    return p;
}

// The intake acknowledges cameras: only inside a private network.
class FindWindowTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }
    // Five cameras: MACs AA:... for 1 and 2, 0B:... for the rest; version
    // 171 ("ab") on 3 only.
    void OpenWithCameras() {
        Open();
        window->model().OnPacketsReceived({FoundCamera(1, 0xAA, "100"), FoundCamera(2, 0xAA, "100"),
                                           FoundCamera(3, 0x0B, "171"), FoundCamera(4, 0x0B, "100"),
                                           FoundCamera(5, 0x0B, "100")});
        window->EnableCommandButtons(true);
    }
    QLineEdit* Field() const { return Find<QLineEdit>("findEdit"); }
    QString Count() const { return Find<QLabel>("findCountLabel")->text(); }
    void Type(const QString& text) {
        Field()->clear();
        QTest::keyClicks(Field(), text);
    }
};

TEST_F(FindWindowTest, CtrlFFocusesTheFieldInTheBottomRowBetweenTheLabels) {
    OpenWithCameras();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Table()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Field()->hasFocus(); }, 2000));

    const QRect field = Field()->geometry();
    const QRect count = Find<QLabel>("findCountLabel")->geometry();
    for (const QRect& rect : {field, count}) {
        EXPECT_GE(rect.left(), Find("modeLabel")->geometry().right());
        EXPECT_LT(rect.right(), Find("versionLabel")->geometry().left());
        EXPECT_GE(rect.top(), Table()->geometry().bottom());
    }
    EXPECT_FALSE(field.intersects(count));
}

TEST_F(FindWindowTest, TypingFiltersByMacIpOrVersionInAnyCase) {
    OpenWithCameras();
    EXPECT_EQ(Count(), QString()) << "no count without a find text";
    const struct {
        const char* typed;
        std::vector<int> shown;  // cameras, by their number
        const char* count;
    } cases[] = {
        {"aa:", {1, 2}, "2 of 5"},  // MAC, lower case
        {"0.4", {4}, "1 of 5"},     // IP
        {"AB", {3}, "1 of 5"},      // version "ab", upper case
        {"0b:00", {3, 4, 5}, "3 of 5"}, {"no such", {}, "0 of 5"}, {"", {1, 2, 3, 4, 5}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(QString::fromLatin1(c.typed));
        QStringList addresses;
        for (const int camera : c.shown) {
            addresses << QStringLiteral("192.168.0.%1").arg(camera);
        }
        EXPECT_EQ(Column(kIpSection), addresses);
        EXPECT_EQ(Count(), QString::fromLatin1(c.count));
    }
}

TEST_F(FindWindowTest, CommandsActOnTheSelectedRowsThatAreShown) {
    OpenWithCameras();
    Table()->selectAll();
    Type(QStringLiteral("0b:"));
    EXPECT_EQ(window->SelectedRows(), (std::vector<std::size_t>{2, 3, 4}))
        << "hidden rows leave the selection";
    Table()->selectAll();
    Table()->selectionModel()->select(Table()->model()->index(0, 0),
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(window->SelectedRows(), (std::vector<std::size_t>{3, 4}))
        << "rows of the whole list, only those shown and selected";
    Click("webButton");
    EXPECT_EQ(launcher.webPages.size(), 2U);
    EXPECT_TRUE(launcher.webPages.value(0).contains(QStringLiteral("192.168.0.4")));
    EXPECT_TRUE(launcher.webPages.value(1).contains(QStringLiteral("192.168.0.5")));

    Click("deleteButton");
    EXPECT_EQ(Column(kIpSection), QStringList{QStringLiteral("192.168.0.3")});
    EXPECT_EQ(Count(), QStringLiteral("1 of 3"));
    Type(QString());
    EXPECT_EQ(Column(kIpSection),
              (QStringList{QStringLiteral("192.168.0.1"), QStringLiteral("192.168.0.2"),
                           QStringLiteral("192.168.0.3")}))
        << "hidden rows were not deleted";

    Type(QStringLiteral("aa"));
    Click("allClearButton");
    EXPECT_EQ(window->model().rowCount(), 0) << "ALL CLEAR clears the whole list";
    EXPECT_EQ(Count(), QStringLiteral("0 of 0"));
}

TEST_F(FindWindowTest, NewRowsFromASearchKeepTheFilter) {
    OpenWithCameras();
    Type(QStringLiteral("aa:"));
    window->model().OnPacketsReceived({FoundCamera(6, 0xAA, "100"), FoundCamera(7, 0x0C, "100")});
    EXPECT_EQ(Column(kIpSection),
              (QStringList{QStringLiteral("192.168.0.1"), QStringLiteral("192.168.0.2"),
                           QStringLiteral("192.168.0.6")}));
    EXPECT_EQ(Count(), QStringLiteral("3 of 7"));
}

TEST_F(FindWindowTest, TheFieldHasAVisibleLabelLeftOfItThatReadsOnTheBackground) {
    OpenWithCameras();
    const auto* label = Find<QLabel>("findLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Find:"));
    EXPECT_EQ(label->buddy(), Field());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << "the whole word shows";

    const QRect at = label->geometry();
    EXPECT_EQ(at.top(), Field()->geometry().top()) << "one row";
    EXPECT_LT(at.right(), Field()->geometry().left());
    EXPECT_GT(at.left(), Find("modeLabel")->geometry().right());
    // The controls of the window's layout keep their places.
    for (const ControlPlacement& placement : kMainWindowLayout) {
        const QWidget* control = Find(std::string(ControlObjectName(placement.id)).c_str());
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(at.intersects(control->geometry())) << ControlObjectName(placement.id);
        EXPECT_EQ(control->geometry(), QRect(placement.rect.left, placement.rect.top,
                                             placement.rect.width, placement.rect.height))
            << ControlObjectName(placement.id);
    }

    const QColor background = window->palette().color(QPalette::Window);
    const QImage drawn = window->grab(at).toImage();
    const QColor stroke = Inkiest(drawn, drawn.rect(), background);
    EXPECT_GE(Contrast(stroke, background), 4.5) << stroke.name().toStdString();
}

}  // namespace
}  // namespace velmora::test
