// START, STOP and the timers as the window shows them; time is stepped through
// the timer handlers.
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "ui/item_roles.h"
#include "ui/status_line.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// These send search requests: only inside a private network.
class SearchWindowTest : public WindowTest {
  protected:
    // Opening the window is left to each test, because some have to act before it exists: one
    // takes the answer port first, another shortens timing.grace.
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }
    void ExpectCommandButtons(bool enabled) {
        for (const char* name : kCommandButtons) {
            EXPECT_EQ(Button(name)->isEnabled(), enabled) << name;
        }
    }
    QProgressBar* Progress() const { return Find<QProgressBar>("searchProgress"); }

    // One whole search that these cameras answer.
    void SearchAnsweredBy(const std::vector<SearchPacket>& cameras) {
        // The start comes before the datagrams because it empties the table and readies the
        // receiver. Answers sent earlier would find no running search.
        Click("startButton");
        QUdpSocket socket;
        for (const SearchPacket& camera : cameras) {
            socket.writeDatagram(reinterpret_cast<const char*>(camera.bytes().data()),
                                 static_cast<qint64>(camera.bytes().size()),
                                 QHostAddress(QHostAddress::LocalHost), kUiAnswerPort);
        }
        // The wait runs the event loop, which lets the window read the datagrams. The exact count
        // works because the start dropped the rows of the search before. A failed ASSERT here
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->model().rowCount() == static_cast<int>(cameras.size()); }));
        // Stands in for the request timer: after timing.requests ticks the cycle stops by itself
        // and waits out its grace, which OnStopTimer then ends. All the answers must be listed by
        // now, since the search is over after that.
        for (int tick = 0; tick < timing.requests; ++tick) {
            window->searchCycle().OnSearchTimer();
        }
        window->searchCycle().OnStopTimer();
        ASSERT_FALSE(window->searchCycle().running());
    }
    // The id is the last octet of the MAC, so Bold(3) looks up 02:00:00:00:00:03. Ask only for a
    // camera that is listed, because the row found is used without a check.
    bool Bold(std::uint8_t id) const {
        const std::size_t row = window->model().cameras().FindByMac({0x02, 0, 0, 0, 0, id});
        bool bold = false;
        // One bold cell in any column is enough for true, so a false result means that the whole
        // row is drawn plain.
        for (int column = 0; column < window->model().columnCount(); ++column) {
            bold = bold ||
                   window->model()
                       .data(window->model().index(static_cast<int>(row), column), kBoldTextRole)
                       .toBool();
        }
        return bold;
    }
};

TEST_F(SearchWindowTest,
       AfterEachSearchTheStatusLineCountsTheCamerasAndAfterTheFirstWhatCameAndWent) {
    Open();
    const StatusLine* status = window->controls().statusLine();
    SearchAnsweredBy({Camera(1), Camera(2)});
    EXPECT_EQ(status->message(), QStringLiteral("2 cameras"))
        << "the first search has nothing to differ from";
    EXPECT_EQ(status->severity(), StatusSeverity::kInformation);
    EXPECT_FALSE(Bold(1));

    // Against the previous search's cameras 1 and 2, the cameras 3 and 4 are new and 1 is gone,
    // hence "2 new, 1 gone". The details name the MAC of the missing camera but not that of camera
    // 2, which answered both times.
    SearchAnsweredBy({Camera(2), Camera(3), Camera(4)});
    EXPECT_EQ(status->message(), QStringLiteral("3 cameras: 2 new, 1 gone"));
    EXPECT_TRUE(status->details().contains(QStringLiteral("02:00:00:00:00:01")))
        << status->details().toStdString();
    EXPECT_FALSE(status->details().contains(QStringLiteral("02:00:00:00:00:02")));
    EXPECT_TRUE(Bold(3));
    EXPECT_TRUE(Bold(4));
    EXPECT_FALSE(Bold(2)) << "seen by the previous search too";

    // The same cameras again: nothing new, and no MAC stays bold.
    SearchAnsweredBy({Camera(2), Camera(3), Camera(4)});
    // Shows that the comparison is with the latest search and not with the first: against cameras
    // 1 and 2 the line would again say "2 new, 1 gone".
    EXPECT_EQ(status->message(), QStringLiteral("3 cameras: 0 new, 0 gone"));
    EXPECT_FALSE(Bold(3));
}

TEST_F(SearchWindowTest, StartWithTheAnswerPortTakenKeepsTheRows) {
    // Has to live until the end of the test: while it holds the port, the window's own bind fails.
    UniqueFd holder;
    ASSERT_TRUE(BindPort(holder, kUiAnswerPort));
    Open();
    // Rows put straight into the model, without a search. They would be lost if START emptied the
    // table before it knew that the port could be bound.
    window->model().OnPacketsReceived({Camera(1), Camera(2)});
    Click("startButton");
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Recv Socket Binding Failed!")});
    EXPECT_EQ(window->model().rowCount(), 2);
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    EXPECT_EQ(Button("startButton")->text(), QStringLiteral("START"));
    EXPECT_TRUE(Button("startButton")->isEnabled());
    EXPECT_TRUE(Header()->isEnabled());
    // The command buttons stay disabled although two rows are listed: rows alone do not enable
    // them, and no search has ended yet.
    ExpectCommandButtons(false);
}

TEST_F(SearchWindowTest, SearchGoesThroughItsStatesAndGivesTheButtonsBack) {
    Open();
    // Gives the start a row to clear; without it the empty table below would prove nothing.
    window->model().OnPacketReceived(Camera(1));
    QPushButton* start = Button("startButton");

    Click("startButton");
    EXPECT_EQ(window->model().rowCount(), 0) << "a search starts with an empty table";
    EXPECT_EQ(start->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(Header()->isEnabled());
    ExpectCommandButtons(false);
    // The bar counts the requests, one step for each tick, so three ticks leave it at 3.
    for (int tick = 1; tick <= 3; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    EXPECT_EQ(Progress()->value(), 3);

    // The same button now means STOP. It does not end the search at once: the cycle stays running
    // with the button disabled, still labelled STOP, until the stop timer fires.
    Click("startButton");
    EXPECT_EQ(Progress()->value(), 0) << "STOP empties the bar at once";
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(start->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(window->searchCycle().running()) << "answers are taken until the grace ends";
    ExpectCommandButtons(false);

    // Ends the grace by hand. Only now do the START label, the column titles and the command
    // buttons come back.
    window->searchCycle().OnStopTimer();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), QStringLiteral("START"));
    EXPECT_FALSE(window->searchCycle().running());
    EXPECT_TRUE(Header()->isEnabled());
    EXPECT_EQ(window->model().rowCount(), 0);
    ExpectCommandButtons(true);  // even though no camera answered
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SearchWindowTest, FiftiethRequestFillsTheBarThenStops) {
    Open();
    // The bar reaches 50 and falls back to 0 within one tick, so value() can never be seen at 50
    // from here. The recorded signals keep both steps.
    QSignalSpy values(Progress(), &QProgressBar::valueChanged);
    Click("startButton");
    for (int tick = 1; tick < 50; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    EXPECT_EQ(Progress()->value(), 49);
    EXPECT_TRUE(Button("startButton")->isEnabled());
    window->searchCycle().OnSearchTimer();
    // Guards the index below, since count() - 2 would be negative with fewer than two signals. The
    // last signal carries the 0 and the one before it the 50.
    ASSERT_GE(values.count(), 2);
    EXPECT_EQ(values.at(values.count() - 2).at(0).toInt(), 50);
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_FALSE(Button("startButton")->isEnabled());
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kStopping);
}

TEST_F(SearchWindowTest, GraceEndsOnItsOwnTimer) {
    // Set before Open so that the window starts with the short grace.
    timing.grace = std::chrono::milliseconds(50);
    Open();
    Click("startButton");
    Click("startButton");
    EXPECT_FALSE(Button("startButton")->isEnabled());
    // Here the real timer has to fire, so no handler is called. The wait runs the event loop for
    // up to 5 seconds, far longer than the 50 ms grace, to allow for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Button("startButton")->isEnabled(); }, 5000));
    EXPECT_EQ(Button("startButton")->text(), QStringLiteral("START"));
}

TEST_F(SearchWindowTest, ClosingOrDestroyingDuringASearchEndsTheReceiver) {
    // Both ways to end a window have to stop the receiver: close() leaves an object that can still
    // be asked, while reset() leaves none, so running() is checked in the first case only.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        Open();
        Click("startButton");
        ASSERT_TRUE(window->searchCycle().running());
        if (destroy) {
            window.reset();
        } else {
            window->close();
            EXPECT_FALSE(window->searchCycle().running());
        }
        // The bind can succeed only once the window has let the port go. The probe is local to the
        // loop body, so it frees the port again before the next round starts its own search.
        UniqueFd probe;
        EXPECT_TRUE(BindPort(probe, kUiAnswerPort)) << "the answer socket was released";
    }
}

TEST_F(SearchWindowTest, DeleteRemovesTheSelectedRowsAndAllClearEveryRow) {
    Open();
    window->model().OnPacketsReceived({Camera(1), Camera(2), Camera(3), Camera(4)});
    // The buttons normally come alive at the end of a search. The rows were put in without one, so
    // they are enabled by hand.
    window->EnableCommandButtons(true);
    QTableView* table = Table();
    // A point in viewport coordinates, 10 pixels into column 3 and 5 pixels below the top of the
    // row, so that the click lands inside the cell.
    const auto rowCentre = [table](int row) {
        return QPoint(table->columnViewportPosition(3) + 10, table->rowViewportPosition(row) + 5);
    };
    // The plain click selects row 0 alone and the Ctrl click adds row 2. That removes cameras 1
    // and 3 and leaves the addresses ending in 2 and 4.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    Click("deleteButton");
    EXPECT_EQ(Column(3),
              (QStringList{QStringLiteral("192.168.0.2"), QStringLiteral("192.168.0.4")}));

    table->clearSelection();
    Click("deleteButton");
    EXPECT_EQ(window->model().rowCount(), 2) << "nothing selected, nothing removed";
    Click("allClearButton");
    EXPECT_EQ(window->model().rowCount(), 0);
}

TEST_F(SearchWindowTest, HiddenNtscPalButtonHasNoAction) {
    Open();
    window->model().OnPacketReceived(Camera(1));
    Table()->selectAll();
    // The command is sent by its number, as a hidden button cannot be clicked. A row is listed and
    // selected, so an action on the selection would have something to work on.
    window->OnCommandButton(1016);
    EXPECT_EQ(window->model().rowCount(), 1);
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

}  // namespace
}  // namespace velmora::test
