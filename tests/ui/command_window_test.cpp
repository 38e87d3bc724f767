// The command buttons, the context menu and the double click as the window
// wires them: real clicks, the real dialogs answered by a scripted operator,
// and the repetitions stepped through the window's timer handler.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QUdpSocket>

#include "app/message_box_prompter.h"
#include "commands/command_dialogs.h"
#include "commands/context_menu.h"
#include "e2e_support.h"
#include "protocol/qt_text.h"
#include "tests/support/network_isolation.h"
#include "ui/status_line.h"
#include "upload_fixtures.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Has the same MAC as Camera(id) and differs in the DHCP flag alone, so a test can let one camera
// answer first with DHCP on and then with it off.
SearchPacket DhcpCamera(std::uint8_t id) {
    SearchPacket p = Camera(id);
    p.setModeFlag(MODE_DHCP, true);
    return p;
}

// Reads line edits and labels alike, so a test need not know which of the two a dialog uses. A
// missing child fails both casts, as does one of another class; the test is then marked as failed
// and gets an empty string.
QString Text(const QWidget& dialog, const char* objectName) {
    const QObject* child = dialog.findChild<QObject*>(QString::fromLatin1(objectName));
    if (const auto* edit = qobject_cast<const QLineEdit*>(child)) {
        return edit->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(child)) {
        return label->text();
    }
    ADD_FAILURE() << "no text control " << objectName;
    return {};
}

// A check box without text takes clicks on its box only.
void ClickCheckBox(QWidget& dialog, const char* objectName) {
    auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(objectName));
    ASSERT_NE(box, nullptr) << objectName;
    // The style alone knows where it draws the box, so the option is filled from the widget and
    // the style is asked for the indicator's rectangle. A click in the middle of the widget could
    // miss it.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

QStringList MenuTexts(const std::vector<MenuEntry>& entries) {
    QStringList texts;
    for (const MenuEntry& entry : entries) {
        texts << QStringFromLatin1(entry.text);
    }
    return texts;
}

// Sends requests: only inside a private network.
class CommandWindowTest : public WindowTest {
  protected:
    // The macro returns from the function it stands in, so it has to be used in SetUp itself.
    // googletest then leaves out the test body, and no window is opened and nothing is sent.
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    // Lists the cameras and makes the buttons usable, as the end of a search
    // does; the acknowledgements of the intake are not the commands' requests.
    void List(const std::vector<SearchPacket>& cameras) {
        window->model().OnPacketsReceived(std::vector<SearchPacket>(cameras));
        window->EnableCommandButtons(true);
        // Called for its side effect: it empties the capture, so the next call returns what a
        // command sent and nothing older.
        Requests();
    }

    // A point just inside the IP address cell of the row, in viewport coordinates, which is what
    // the mouse calls on the viewport expect.
    QPoint RowPoint(int row) const {
        return {Table()->columnViewportPosition(3) + 10, Table()->rowViewportPosition(row) + 5};
    }
    // Selects exactly these rows with the mouse: a click, then Ctrl+clicks.
    void SelectRows(std::initializer_list<int> rows) {
        // The first click carries no modifier and so starts a new selection; the later ones toggle
        // their row with Ctrl. A row given twice would therefore end up unselected, and an empty
        // list leaves nothing selected.
        Table()->clearSelection();
        Qt::KeyboardModifiers modifiers;
        for (const int row : rows) {
            QTest::mouseClick(Table()->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
            modifiers = Qt::ControlModifier;
        }
    }
    void DoubleClick(QPoint at) {
        QWidget* viewport = Table()->viewport();
        // The first press and release select the row under the pointer, as with a real mouse, so
        // the double click acts on that row and not on an earlier selection.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    void ExpectCommandButtons(bool enabled) {
        for (const char* name : kCommandButtons) {
            EXPECT_EQ(Button(name)->isEnabled(), enabled) << name;
        }
    }

    // (op, last MAC byte) of every request the window sent since the last call.
    std::vector<std::pair<int, int>> Requests() {
        std::vector<std::pair<int, int>> requests;
        for (const SearchPacket& p : capture.TakeAll()) {
            // The last MAC byte is the id passed to Camera(), so {PKT_DHCP, 3} reads as a DHCP
            // request to camera 3.
            requests.emplace_back(p.op(), p.macAddress()[5]);
        }
        return requests;
    }

    MulticastCapture capture{kUiRequestPort};
};

TEST_F(CommandWindowTest, IpChangeRefusesACameraInDhcpModeAndOtherwiseAsks) {
    Open();
    List({Camera(1), Camera(2), DhcpCamera(3)});
    SelectRows({0, 1, 2});
    Click("ipChangeButton");
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Please Change DHCP Mode OFF")});
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no dialog opens";

    // Without the DHCP camera the real dialog opens with the count; its
    // "Cancel" gives the buttons back and sends nothing.
    prompter.messages.clear();
    QString shownCount;
    prompter.ipChange = [&](int count, const SearchPacket& record) {
        OperateNextDialog([&](QWidget& dialog) {
            shownCount = Text(dialog, "selectedCountEdit");
            ClickChild(dialog, "cancelButton");
        });
        return ExecIpChangeDialog(window.get(), count, record);
    };
    SelectRows({0, 1});
    Click("ipChangeButton");
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("ip-change 2")});
    EXPECT_EQ(shownCount, QStringLiteral("2"));
    EXPECT_TRUE(prompter.messages.isEmpty());
    ExpectCommandButtons(true);
    EXPECT_FALSE(Sending(*window, OperationKind::kIpChange));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(CommandWindowTest, UpdateChecksThePathFirstThenRepeatedAddresses) {
    Open();
    // The twin keeps its own MAC and takes camera 1's address, so the IP address alone is
    // repeated. Just row 0 gets selected below, which shows that a selected camera is also
    // compared with rows outside the selection.
    SearchPacket twin = Camera(2);
    twin.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 1});
    List({Camera(1), twin});
    SelectRows({0});

    // The repeated address is already in the list here, yet the missing path is the one thing
    // reported: the path is checked first.
    Click("updateButton");
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral(" Not Found Update File Path ")});

    prompter.messages.clear();
    prompter.fileToPick = QStringLiteral("/firmware/cam.bin");
    // Browse takes the path from the prompter's fileToPick, which lets the next click get past the
    // path check and reach the addresses.
    Click("browseButton");
    Click("updateButton");
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Please Check Same IP or MAC")});
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no update question";
    EXPECT_FALSE(window->UpdateRunning());
    // Both rows still read Ready, so the refused update has not touched their status.
    EXPECT_EQ(Column(11), (QStringList{QStringLiteral("Ready"), QStringLiteral("Ready")}));
}

TEST_F(CommandWindowTest, DhcpApplySendsFiveRoundsThenStartsASearch) {
    Open();
    List({DhcpCamera(1), Camera(2), Camera(3)});
    SelectRows({0, 2});
    QString label;
    QString shownCount;
    prompter.select = [&](SelectMode mode, int count) {
        OperateNextDialog([&](QWidget& dialog) {
            label = Text(dialog, "modeLabel");
            shownCount = Text(dialog, "selectedCountEdit");
            ClickChild(dialog, "onRadio");
            ClickChild(dialog, "applyButton");
        });
        return ExecSelectDialog(window.get(), mode, count);
    };
    Click("dhcpButton");
    EXPECT_EQ(label, QStringLiteral("DHCP Mode :"));
    EXPECT_EQ(shownCount, QStringLiteral("2"));
    ExpectCommandButtons(false);
    ASSERT_TRUE(Sending(*window, OperationKind::kDhcp));
    EXPECT_TRUE(Requests().empty()) << "the first round goes out on the first tick";

    const std::vector<std::pair<int, int>> round = {{PKT_DHCP, 1}, {PKT_DHCP, 3}};
    for (int tick = 1; tick <= 5; ++tick) {
        SCOPED_TRACE(tick);
        window->commands().operation().OnTick();
        EXPECT_EQ(Requests(), round);
        EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    }

    window->commands().operation().OnTick();
    EXPECT_FALSE(Sending(*window, OperationKind::kDhcp));
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);
    EXPECT_EQ(Button("startButton")->text(), QStringLiteral("STOP"));
    EXPECT_EQ(window->model().rowCount(), 0) << "the new search starts with an empty table";
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(CommandWindowTest, MacButtonOpensTheMacDialogAndRepeatsItsRequest) {
    Open(true);
    List({Camera(1), Camera(2)});
    SelectRows({0, 1});
    Click("macButton");
    EXPECT_EQ(prompter.messages,
              QStringList{QStringLiteral("MAC Change is possible just One Selected.")});
    EXPECT_TRUE(prompter.asked.isEmpty());

    // The real prompter's dialog, with the group preset chosen.
    MessageBoxPrompter real;
    real.setWindow(window.get());
    prompter.macChange = [&](int count, const SearchPacket& record) {
        OperateNextDialog([](QWidget& dialog) {
            ClickCheckBox(dialog, "macGroupCheck");
            ClickChild(dialog, "applyButton");
        });
        return real.AskMacChange(count, record);
    };
    SelectRows({1});
    Click("macButton");
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("mac 1")});
    EXPECT_EQ(launcher.arpFlushes, 1);
    ASSERT_TRUE(Sending(*window, OperationKind::kMacChange));
    for (int tick = 1; tick <= 5; ++tick) {
        window->commands().operation().OnTick();
    }
    const std::vector<SearchPacket> sent = capture.Take();
    ASSERT_EQ(sent.size(), 5u);
    for (const SearchPacket& p : sent) {
        EXPECT_EQ(p.op(), PKT_MAC_CHANGE);
        EXPECT_EQ(p.macAddress(), Camera(2).macAddress());
        EXPECT_EQ(p.newMacAddress(), (MacAddress{0xA4, 0x6C, 0x13, 0xDF, 0xFF, 0xFF}));
    }
    window->commands().operation().OnTick();
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);
}

TEST_F(CommandWindowTest, ContextMenuOffersTheEntriesOfTheState) {
    const QStringList selected = {QStringLiteral("IP Change"), QStringLiteral("Update"),
                                  QStringLiteral("Delete"), QStringLiteral("DHCP"),
                                  QStringLiteral("Reboot")};
    const struct {
        const char* name;
        bool admin;
        int rows;
        std::vector<int> selection;
        bool searching;
        QStringList menu;  // empty: no menu opens
    } cases[] = {
        {"normal, rows selected", false, 3, {0, 2}, false, selected},
        {"admin, rows selected",
         true,
         3,
         {1},
         false,
         selected + QStringList{QStringLiteral("Auto IP")}},
        {"nothing selected", false, 3, {}, false, {QStringLiteral("Clear")}},
        {"empty table", false, 0, {}, false, {}},
        {"during a search", true, 3, {0}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is opened anew for each case in its mode, but the prompter belongs to the
        // fixture and keeps its records, so the menus of the case before are dropped.
        Open(c.admin);
        prompter.menus.clear();
        if (c.searching) {
            Click("startButton");
            ASSERT_TRUE(window->SearchRunning());
        }
        std::vector<SearchPacket> cameras;
        for (int id = 1; id <= c.rows; ++id) {
            cameras.push_back(Camera(static_cast<std::uint8_t>(id)));
        }
        // This enables the command buttons in the search case too, so disabled buttons are not
        // what keeps the menu away there.
        List(cameras);
        Table()->clearSelection();
        for (const int row : c.selection) {
            // The selection was just cleared, so each Ctrl+click adds its row. Using Ctrl from the
            // first click on needs no special case for an empty selection.
            QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              RowPoint(row));
        }
        // Without a selection the click lands 5 pixels above the bottom of the table, below the
        // three rows, so that it hits no row. Otherwise it lands on the first selected row.
        RightClick(c.selection.empty() ? QPoint(20, Table()->viewport()->height() - 5)
                                       : RowPoint(c.selection.front()));
        if (c.menu.isEmpty()) {
            EXPECT_TRUE(prompter.menus.empty());
        } else {
            ASSERT_EQ(prompter.menus.size(), 1u);
            EXPECT_EQ(MenuTexts(prompter.menus.front()), c.menu);
        }
        // Opening the menu, or refusing to, must leave the selection as it was, since the chosen
        // entry works on it.
        EXPECT_EQ(window->SelectedRows().size(), c.selection.size());
    }
}

TEST_F(CommandWindowTest, MenuNumbersRunTheirEntriesNotTheButtonsOfTheSameNumber) {
    Open();
    List({Camera(1), Camera(2), Camera(3)});
    SelectRows({0, 1});

    // "Update" is 1017, the FACTORY button's number: it checks the path and
    // neither sends nor removes anything.
    prompter.menuChoice = [](const std::vector<MenuEntry>&) { return Command::kUpdate; };
    RightClick(RowPoint(0));
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral(" Not Found Update File Path ")});
    EXPECT_EQ(window->model().rowCount(), 3);
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);

    // "IP Change" is 1016, the hidden NTSC/PAL button's number.
    prompter.menuChoice = [](const std::vector<MenuEntry>&) { return Command::kIpChange; };
    RightClick(RowPoint(1));
    // No answer for the IP change is set, so the fake declines it. Nothing starts to repeat, and
    // the window is free for the next entry.
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("ip-change 2")});

    // "Reboot" runs the button's code: requests, removal, then a search.
    prompter.menuChoice = [](const std::vector<MenuEntry>&) { return Command::kReboot; };
    RightClick(RowPoint(1));
    // One request per selected camera goes out at once, without a timer tick.
    EXPECT_EQ(Requests(), (std::vector<std::pair<int, int>>{{PKT_REBOOT, 1}, {PKT_REBOOT, 2}}));
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);
    // Two of the three cameras were selected, yet the table is empty: the search that follows
    // starts from nothing.
    EXPECT_EQ(window->model().rowCount(), 0);
}

TEST_F(CommandWindowTest, RealMenuDeletesAndClears) {
    Open();
    List({Camera(1), Camera(2), Camera(3)});
    const auto choose = [this](const char* text) {
        // Opening the menu blocks until it closes, so the click is arranged before it is shown.
        // The text is captured as a pointer, which is fine for the string literals passed here.
        prompter.menuChoice = [this, text](const std::vector<MenuEntry>& entries) {
            OperateNextDialog([text](QWidget& popup) {
                auto* menu = qobject_cast<QMenu*>(&popup);
                ASSERT_NE(menu, nullptr);
                for (QAction* action : menu->actions()) {
                    if (action->text() == QString::fromLatin1(text)) {
                        // A popup menu has no child widget per entry to click, so the menu itself
                        // is clicked in the middle of the action's rectangle.
                        QTest::mouseClick(menu, Qt::LeftButton, {},
                                          menu->actionGeometry(action).center());
                        return;
                    }
                }
                ADD_FAILURE() << "no entry " << text;
            });
            return ExecContextMenu(window.get(), entries, QCursor::pos());
        };
    };
    choose("Delete");
    SelectRows({1});
    RightClick(RowPoint(1));
    // Row 1 alone is gone, and cameras 1 and 3 keep their order.
    EXPECT_EQ(Column(3),
              (QStringList{QStringLiteral("192.168.0.1"), QStringLiteral("192.168.0.3")}));

    choose("Clear");
    // Clear is offered when nothing is selected, so the selection is dropped and the click placed
    // below the rows.
    Table()->clearSelection();
    RightClick(QPoint(20, Table()->viewport()->height() - 5));
    EXPECT_EQ(window->model().rowCount(), 0);
}

TEST_F(CommandWindowTest, DoubleClickAndWebOpenTheCamerasPages) {
    Open();
    SearchPacket other = Camera(2);
    other.setHttpPort(8080);
    List({Camera(1), other, Camera(3)});
    SelectRows({0});
    // Row 0 is selected beforehand, so a window that opened the old selection would show camera
    // 1's page here.
    DoubleClick(RowPoint(1));
    EXPECT_EQ(launcher.webPages, QStringList{QStringLiteral("http://192.168.0.2:8080")})
        << "the click selected the row under the pointer alone";

    launcher.webPages.clear();
    // Selected in the order 2, 0, but the pages open in row order: camera 1 and then camera 3. The
    // port is written out even when it is 80.
    SelectRows({2, 0});
    Click("webButton");
    EXPECT_EQ(launcher.webPages, (QStringList{QStringLiteral("http://192.168.0.1:80"),
                                              QStringLiteral("http://192.168.0.3:80")}));
    EXPECT_TRUE(Requests().empty());
}

// Without a web browser the desktop's opener would fail unseen: the window
// shows the address to copy instead, and opens pages again once one is set up.
TEST_F(CommandWindowTest, WebWithoutABrowserShowsTheAddressToCopy) {
    Open();
    List({Camera(1), Camera(2)});
    launcher.browserSetUp = false;
    SelectRows({1});
    Click("webButton");
    EXPECT_TRUE(launcher.webPages.isEmpty());
    EXPECT_EQ(prompter.textsToCopy,
              QStringList{QStringLiteral(
                  "No web browser is set up on this PC. Open this address in a browser:\n"
                  "http://192.168.0.2:80")});

    launcher.browserSetUp = true;
    // The same click now opens the page, so the answer about the browser is asked for again and
    // not remembered. The text to copy stays at one entry.
    Click("webButton");
    EXPECT_EQ(launcher.webPages, QStringList{QStringLiteral("http://192.168.0.2:80")});
    EXPECT_EQ(prompter.textsToCopy.size(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// After the search that follows a command, each camera's row carries its
// outcome (tint and tooltip) and the bottom row counts them, until the next
// command. The answers reach the window as datagrams, as a camera's do.
TEST_F(CommandWindowTest, WhatTheAddressProbeCannotTellIsCarriedIntoTheOutcome) {
    Open();
    List({Camera(1)});
    SelectRows({0});
    prompter.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {192, 168, 0, 101});
        return std::optional(IpChangeAnswer{edited, false});
    };
    Click("ipChangeButton");
    // The private network has loopback only: no card is on the camera's subnet.
    const StatusLine* status = window->controls().statusLine();
    EXPECT_TRUE(status->message().startsWith(QStringLiteral("Checking that no other device")));
    ExpectCommandButtons(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->commands().checkingAddresses(); }));
    const QString warning = QStringLiteral(
        "192.168.0.101: cannot tell from this PC (no card of this PC is on its subnet)");
    EXPECT_EQ(status->message(), warning);
    ASSERT_TRUE(Sending(*window, OperationKind::kIpChange))
        << "a warning never holds the change back";
    for (int tick = 1; tick <= 6; ++tick) {
        window->commands().operation().OnTick();
    }
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);

    SearchPacket moved = Camera(1);
    moved.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 101});
    QUdpSocket camera;
    camera.writeDatagram(reinterpret_cast<const char*>(moved.bytes().data()),
                         static_cast<qint64>(moved.bytes().size()),
                         QHostAddress(QHostAddress::LocalHost), kUiAnswerPort);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->model().rowCount() == 1 &&
                   window->model().cameras().row(0).record.ipAddress() ==
                       Ipv4Address{192, 168, 0, 101};
        },
        5000));
    for (int tick = 0; tick < timing.requests; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    window->searchCycle().OnStopTimer();
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    EXPECT_TRUE(status->message().endsWith(QStringLiteral("1 of 1 verified; ") + warning))
        << status->message().toStdString();
    EXPECT_EQ(status->severity(), StatusSeverity::kWarning)
        << "every camera verified, but the line carries a warning";
    EXPECT_TRUE(status->details().startsWith(warning)) << status->details().toStdString();
}

TEST_F(CommandWindowTest, EachCameraShowsItsOutcomeAfterTheSearch) {
    Open();
    List({Camera(1), Camera(2), Camera(3)});
    SelectRows({0, 2});
    prompter.select = FakePrompts::Selecting(true);
    Click("dhcpButton");
    for (int tick = 1; tick <= 6; ++tick) {
        window->commands().operation().OnTick();
    }
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);

    // Camera 1 took it; camera 3 answers first with DHCP on, then once more off.
    QUdpSocket camera;
    const auto answer = [&](const SearchPacket& packet) {
        camera.writeDatagram(reinterpret_cast<const char*>(packet.bytes().data()),
                             static_cast<qint64>(packet.bytes().size()),
                             QHostAddress(QHostAddress::LocalHost), kUiAnswerPort);
    };
    SearchPacket last = Camera(3);
    last.setTag(77);  // a listed camera's repeat only refreshes its row's tag: seen when it came
    answer(DhcpCamera(3));
    answer(DhcpCamera(1));
    answer(Camera(2));
    answer(last);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::size_t row = window->model().cameras().FindByMac({0x02, 0, 0, 0, 0, 3});
            return window->model().rowCount() == 3 && row != CameraList::npos &&
                   window->model().cameras().row(row).record.tag() == 77;
        },
        5000));
    for (int tick = 0; tick < timing.requests; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    window->searchCycle().OnStopTimer();
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);

    const StatusLine* status = window->controls().statusLine();
    EXPECT_EQ(status->message(), QStringLiteral("DHCP: 1 of 2 verified"));
    EXPECT_EQ(status->severity(), StatusSeverity::kWarning);
    // Each affected row says its outcome in words, not by its tint alone.
    const auto updateCell = [&](std::uint8_t id) {
        const std::size_t row = window->model().cameras().FindByMac({0x02, 0, 0, 0, 0, id});
        return window->model().index(static_cast<int>(row), 11).data().toString();
    };
    EXPECT_EQ(updateCell(1), QStringLiteral("OK"));
    EXPECT_EQ(updateCell(3), QStringLiteral("not verified"));
    EXPECT_EQ(updateCell(2), QStringFromLatin1(kUpdateReady)) << "not part of the command";
    EXPECT_TRUE(status->details().contains(QStringLiteral("verified: as asked")));
    const auto tooltip = [&](std::uint8_t id) {
        const std::size_t row = window->model().cameras().FindByMac({0x02, 0, 0, 0, 0, id});
        return window->model()
            .data(window->model().index(static_cast<int>(row), 3), Qt::ToolTipRole)
            .toString();
    };
    EXPECT_TRUE(tooltip(1).startsWith(QStringLiteral("verified: as asked")))
        << tooltip(1).toStdString();
    EXPECT_TRUE(tooltip(3).startsWith(QStringLiteral("not verified: DHCP is OFF, asked ON")))
        << tooltip(3).toStdString();
    EXPECT_FALSE(tooltip(2).startsWith(QStringLiteral("verified"))) << "not part of the command";

    // The next command clears them.
    SelectRows({0});
    Click("dhcpButton");
    EXPECT_TRUE(status->message().isEmpty());
    EXPECT_EQ(window->model().rowMark(0), nullptr);
}

}  // namespace
}  // namespace velmora::test
