// The main window by keyboard alone: the tab order, the buttons' keys, the
// table's menu from the keyboard, the focus after a search and Space.
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

#include "app/button_shortcuts.h"
#include "app/message_box_prompter.h"
#include "protocol/qt_text.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class KeyboardWindowTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    void OpenActive(bool adminMode = false) {
        Open(adminMode);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Cameras listed and every button usable, as after a search.
    void List(int count) {
        std::vector<SearchPacket> cameras;
        for (int id = 1; id <= count; ++id) {
            cameras.push_back(Camera(static_cast<std::uint8_t>(id)));
        }
        window->model().OnPacketsReceived(std::move(cameras));
        window->EnableCommandButtons(true);
    }
    QString Focused() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr ? focused->objectName() : QStringLiteral("(none)");
    }
    // The focus's object names as Tab (or Shift+Tab) moves it, from START round to it again.
    QStringList TabRound(Qt::KeyboardModifiers modifiers) {
        Button("startButton")->setFocus(Qt::TabFocusReason);
        QStringList seen{Focused()};
        for (int step = 0; step < 30; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            seen << Focused();
            if (seen.back() == seen.front()) {
                break;
            }
        }
        return seen;
    }
    void EndSearch() {
        for (int tick = 0; tick < timing.requests; ++tick) {
            window->searchCycle().OnSearchTimer();
        }
        window->searchCycle().OnStopTimer();
        ASSERT_FALSE(window->searchCycle().running());
    }
};

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list << QString::fromLatin1(name);
    }
    return list;
}

TEST_F(KeyboardWindowTest, TabRunsRowByRowThroughTheFindFieldToTheTableAndOn) {
    struct Case {
        bool admin;
        QStringList order;
    };
    const QStringList row2 =
        Names({"browseButton", "firmwarePathEdit", "exportButton", "planButton", "reportButton",
               "moreButton", "findEdit", "cameraTable", "startButton"});
    const Case cases[] = {
        {false,
         Names({"startButton", "ipChangeButton", "updateButton", "allClearButton", "deleteButton",
                "webButton", "dhcpButton", "rebootButton", "factoryButton"}) +
             row2},
        {true, Names({"startButton", "ipChangeButton", "updateButton", "allClearButton",
                      "deleteButton", "webButton", "dhcpButton", "rebootButton", "autoIpButton",
                      "macButton", "factoryButton"}) +
                   row2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.admin ? "administrator" : "normal");
        OpenActive(c.admin);
        List(3);
        Table()->setCurrentIndex(Table()->model()->index(1, 2));
        EXPECT_EQ(TabRound({}), c.order) << "the table passes Tab on, also with rows";
        QStringList back = c.order;
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(TabRound(Qt::ShiftModifier), back);
    }
}

// Every listed key clicks its button from the table, and its tooltip says it.
TEST_F(KeyboardWindowTest, EachButtonsKeyClicksItFromTheTableAndItsTooltipSaysIt) {
    OpenActive(true);
    List(2);
    int checked = 0;
    for (const ButtonShortcut& entry : kButtonShortcuts) {
        if (entry.objectName == "startButton") {
            continue;  // starts a search, below
        }
        SCOPED_TRACE(entry.objectName.data());
        QPushButton* button = Button(entry.objectName.data());
        ASSERT_NE(button, nullptr);
        const QString key = QKeySequence(entry.keys).toString(QKeySequence::NativeText);
        const QString tip = entry.tip.empty() ? button->text() : QStringFromLatin1(entry.tip);
        EXPECT_EQ(button->toolTip(), tip + QStringLiteral(" (") + key + QStringLiteral(")"));
        QSignalSpy clicked(button, &QPushButton::clicked);
        Table()->setFocus();
        QTest::keyClick(Table(), entry.keys.key(), entry.keys.keyboardModifiers());
        EXPECT_EQ(clicked.count(), 1);
        window->EnableCommandButtons(true);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(kButtonShortcuts.size()) - 1);
}

TEST_F(KeyboardWindowTest, F5StartsAndStopsTheSearchWithTheFocusInTheFindField) {
    OpenActive();
    EXPECT_EQ(Button("startButton")->toolTip(), QStringLiteral("START (F5)"));
    auto* find = Find<QLineEdit>("findEdit");
    find->setFocus();
    QTest::keyClick(find, Qt::Key_F5);
    EXPECT_TRUE(window->searchCycle().running());
    QTest::keyClick(find, Qt::Key_F5);
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kStopping);
}

TEST_F(KeyboardWindowTest, KeysOfDisabledOrHiddenButtonsDoNothing) {
    OpenActive(false);
    List(2);
    struct Case {
        const char* button;
        QKeyCombination keys;
        bool enabled;
    };
    const Case cases[] = {
        {"updateButton", Qt::CTRL | Qt::Key_U, false},
        {"rebootButton", Qt::CTRL | Qt::SHIFT | Qt::Key_R, false},
        {"autoIpButton", Qt::CTRL | Qt::SHIFT | Qt::Key_A, true},  // hidden outside admin mode
        {"macButton", Qt::CTRL | Qt::Key_M, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        window->EnableCommandButtons(c.enabled);
        QSignalSpy clicked(Button(c.button), &QPushButton::clicked);
        Table()->setFocus();
        QTest::keyClick(Table(), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(clicked.count(), 0);
    }
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(KeyboardWindowTest, MenuKeyAndShiftF10OpenTheTablesMenuAtTheCurrentRow) {
    OpenActive(true);
    List(40);
    const QModelIndex current = Table()->model()->index(30, 3);  // below the fold
    Table()->selectionModel()->setCurrentIndex(
        current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::optional<QPoint> openedAt;
    prompter.menuChoice = [&](const std::vector<MenuEntry>&) -> std::optional<Command> {
        openedAt = window->ContextMenuPosition();
        return std::nullopt;
    };
    const std::function<void()> asks[] = {
        [&] { QTest::keyClick(Table(), Qt::Key_Menu); },
        [&] { QTest::keyClick(Table(), Qt::Key_F10, Qt::ShiftModifier); },
        // What the window system and a screen reader send for the Menu key.
        [&] {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                      Table()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(Table(), &request);
        },
    };
    QCursor::setPos(window->mapToGlobal(QPoint(3, 3)));
    for (std::size_t i = 0; i < std::size(asks); ++i) {
        SCOPED_TRACE(i);
        Table()->verticalScrollBar()->setValue(0);
        Table()->setFocus();
        openedAt.reset();
        prompter.menus.clear();
        asks[i]();
        ASSERT_EQ(prompter.menus.size(), 1U) << "one menu";
        const QRect cell = Table()->visualRect(current);
        EXPECT_TRUE(Table()->viewport()->rect().contains(cell)) << "the row is brought into view";
        EXPECT_EQ(openedAt, Table()->viewport()->mapToGlobal(cell.bottomLeft()));
    }
    // The mouse's menu stays at the mouse.
    prompter.menus.clear();
    RightClick(QPoint(20, 10));
    ASSERT_EQ(prompter.menus.size(), 1U);
    EXPECT_EQ(openedAt, QCursor::pos());
}

// The window's prompter opens the real menu where the window says.
TEST_F(KeyboardWindowTest, ThePromptersMenuOpensWhereItIsTold) {
    MessageBoxPrompter real;
    const QPoint where(120, 90);
    real.setMenuPosition([where] { return where; });
    QPoint shownAt;
    OperateNextDialog([&](QWidget& popup) {
        shownAt = popup.pos();
        popup.close();
    });
    real.ChooseMenuEntry({MenuEntry{Command::kDelete, "Delete"}});
    EXPECT_EQ(shownAt, where);
}

TEST_F(KeyboardWindowTest, AfterASearchTheFocusIsInTheTableUnlessInAField) {
    OpenActive();
    Button("startButton")->setFocus();
    QTest::keyClick(Button("startButton"), Qt::Key_Space);
    ASSERT_TRUE(window->searchCycle().running()) << "Space pressed START";
    EndSearch();
    EXPECT_EQ(Focused(), QStringLiteral("cameraTable"));

    auto* find = Find<QLineEdit>("findEdit");
    find->setFocus();
    QTest::keyClick(find, Qt::Key_F5);
    ASSERT_TRUE(window->searchCycle().running());
    QTest::keyClicks(find, QStringLiteral("192"));
    EndSearch();
    EXPECT_EQ(Focused(), QStringLiteral("findEdit")) << "typing is not cut off";
}

TEST_F(KeyboardWindowTest, SpacePressesTheFocusedButton) {
    OpenActive(true);
    List(2);
    for (const char* name : {"ipChangeButton", "dhcpButton", "planButton"}) {
        SCOPED_TRACE(name);
        QPushButton* button = Button(name);
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 1);
        window->EnableCommandButtons(true);
    }
}

// Delete, Ctrl+B and the other keys edit text where text is typed: no row is
// removed and no dialog opens from a key meant for a field.
TEST_F(KeyboardWindowTest, KeysInATextFieldEditItAndPressNoButton) {
    OpenActive();
    List(3);
    Table()->selectRow(0);
    for (const char* name : {"findEdit", "firmwarePathEdit"}) {
        SCOPED_TRACE(name);
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        field->setText(QStringLiteral("abc"));
        field->setCursorPosition(0);
        QSignalSpy deleted(Button("deleteButton"), &QPushButton::clicked);
        QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_EQ(field->text(), QStringLiteral("bc"));
        EXPECT_EQ(deleted.count(), 0);
        field->clear();
    }
    EXPECT_EQ(window->model().rowCount(), 3);
}

}  // namespace
}  // namespace velmora::test
