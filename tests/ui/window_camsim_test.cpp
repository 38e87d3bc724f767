// One whole search of the window on real timers, against simulated cameras.
#include <signal.h>

#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Sets the simulator's count and both expectations that follow from it: 6 rows listed and 6 - 1 =
// 5 acknowledgements.
constexpr int kCameras = 6;

TEST_F(WindowTest, WholeSearchListsTheSimulatedCameras) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    e2e::Camsim camsim({QStringLiteral("--count"), QString::number(kCameras),
                        QStringLiteral("--interface"), QStringLiteral("lo")});
    // The simulator must be ready before START is clicked, or the first requests could go
    // unanswered.
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();

    // The product's answer port, and a search cycle of about 1.5 s.
    timing = SearchTiming{50, std::chrono::milliseconds(20), std::chrono::milliseconds(500)};
    // Open() is not used, as it would set the tests' own request port and a fixed loopback source.
    // The cycle is 50 requests 20 ms apart, 1 s, and then 500 ms.
    WindowOptions options;
    options.source = LocalAddressSource::Interface("lo");
    options.timing = timing;
    window = std::make_unique<CVelmoraDlg>(options, prompter, launcher);
    window->show();

    Click("startButton");
    ASSERT_EQ(Button("startButton")->text(), QStringLiteral("STOP"));
    // The button reads START again once the search has ended; 15 s leaves ten times the expected
    // duration.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Button("startButton")->text() == QStringLiteral("START"); }, 15000));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
    EXPECT_EQ(window->model().rowCount(), kCameras);
    EXPECT_TRUE(Button("ipChangeButton")->isEnabled());
    EXPECT_FALSE(window->searchCycle().running());

    // The statistics are taken from the stopped program's result, so the simulator has to end
    // first.
    const e2e::ProgramResult stopped = camsim.Stop(SIGTERM);
    const QJsonObject stats = e2e::Camsim::StatsOf(stopped);
    EXPECT_EQ(stats.value(QStringLiteral("searches")).toInt(), 50);
    EXPECT_EQ(stats.value(QStringLiteral("acknowledgements")).toInt(), kCameras - 1)
        << "every camera but the first of the table is acknowledged";
}

}  // namespace
}  // namespace velmora::test
