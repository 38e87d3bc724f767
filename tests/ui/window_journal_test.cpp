// The window journals its commands: one line per camera when the operator
// confirms, and a journal that cannot be written stops nothing.
#include <QFile>
#include <QTemporaryDir>

#include "e2e_support.h"
#include "journal/journal_file.h"
#include "ui/status_line.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class WindowJournalTest : public WindowTest {
  protected:
    void SetUp() override {
        if (const auto problem = e2e::NetworkIsolationProblem()) {
            GTEST_SKIP() << "not isolated from the network: " << *problem;
        }
        ASSERT_TRUE(m_state.isValid());
        m_saved = qgetenv("XDG_STATE_HOME");
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", m_saved); }

    // DHCP ON for every listed camera, all five rounds and the search after.
    void DhcpOnForAll(const QString& stateHome) {
        qputenv("XDG_STATE_HOME", stateHome.toLocal8Bit());
        Open();
        DhcpOnAgain();
    }
    void DhcpOnAgain() {
        window->model().OnPacketsReceived({Camera(1), Camera(2)});
        window->EnableCommandButtons(true);
        Table()->selectAll();
        prompter.select = [](SelectMode, int) { return std::optional<bool>(true); };
        Click("dhcpButton");
        ASSERT_TRUE(Sending(*window, OperationKind::kDhcp));
        for (int tick = 0; tick <= 5; ++tick) {
            window->commands().operation().OnTick();
        }
        EXPECT_FALSE(Sending(*window, OperationKind::kDhcp)) << "all five rounds went out";
    }
    // The search after the rounds ends with no camera answering.
    void EndSearch() {
        ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);
        for (int tick = 0; tick < timing.requests; ++tick) {
            window->searchCycle().OnSearchTimer();
        }
        window->searchCycle().OnStopTimer();
        ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    }

    QTemporaryDir m_state;
    QByteArray m_saved;
};

TEST_F(WindowJournalTest, ACommandJournalsEachCameraOnce) {
    DhcpOnForAll(m_state.path());
    const JournalReadResult read =
        ReadJournal(m_state.filePath(QStringLiteral("velmora/journal.jsonl")).toStdString(), {});
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.entries.size(), 2U) << "one line per camera, not one per round";
    for (std::size_t k = 0; k < read.entries.size(); ++k) {
        EXPECT_EQ(read.entries[k].program, "velmora");
        EXPECT_EQ(read.entries[k].command, "dhcp");
        EXPECT_EQ(read.entries[k].asked, (JournalSettings{{"dhcp", "on"}}));
        EXPECT_EQ(read.entries[k].before.at("dhcp"), "off");
    }
    EXPECT_NE(read.entries[0].mac, read.entries[1].mac);
}

TEST_F(WindowJournalTest, AnUnwritableJournalIsSaidOnceInTheBottomRowAndStopsNothing) {
    // A file where the journal's folder should be.
    const QString blocked = m_state.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DhcpOnForAll(blocked);
    EXPECT_TRUE(prompter.messages.isEmpty()) << "no message box for the journal";
    const StatusLine* status = window->controls().statusLine();
    EXPECT_EQ(status->message(), QStringLiteral("The journal cannot be written"))
        << "the operation's start does not wipe it";
    EXPECT_EQ(status->severity(), StatusSeverity::kWarning);
    EXPECT_TRUE(status->details().contains(blocked)) << status->details().toStdString();

    EndSearch();
    EXPECT_EQ(status->message(),
              QStringLiteral("DHCP: 0 of 2 verified; the journal cannot be written"));
    EXPECT_EQ(status->severity(), StatusSeverity::kFailure) << "no camera verified";
    const QStringList details = status->details().split(QLatin1Char('\n'));
    ASSERT_EQ(details.size(), 3) << status->details().toStdString();
    EXPECT_TRUE(details[0].contains(blocked)) << "the warning leads the tooltip";

    // The next command loses its lines too, and says so no more.
    DhcpOnAgain();
    EXPECT_TRUE(status->message().isEmpty()) << status->message().toStdString();
    EndSearch();
    EXPECT_EQ(status->message(), QStringLiteral("DHCP: 0 of 2 verified"));
    EXPECT_FALSE(status->details().contains(blocked));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

}  // namespace
}  // namespace velmora::test
