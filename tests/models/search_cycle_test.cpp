#include "browser/search_cycle.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "browser/camera_table_model.h"
#include "loopback.h"
#include "protocol/transport_messages.h"
#include "tests/support/network_isolation.h"
#include "tests/support/sample_answer.h"
#include "tests/support/wait_until.h"

namespace velmora {
namespace {

// macLast is the sixth MAC byte and tells cameras apart: two values give two rows, the same value
// twice counts as a repeat of one camera.
SearchPacket Answer(std::uint8_t macLast) {
    return test::SampleAnswer({2, 0, 0, 0, 0, macLast});
}

std::vector<std::uint8_t> Bytes(const SearchPacket& p) {
    return {p.bytes().begin(), p.bytes().end()};
}

// A cycle whose sender is never opened, so nothing leaves the process; answers
// come in on a test port. Time is stepped by calling the tick handlers.
struct CycleFixture : test::IsolatedTest {
    SendSocket sender{LocalAddressSource::Fixed({{127, 0, 0, 1}})};
    CameraTableModel model{false, {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // The one-hour durations keep the cycle's own timers from firing within a test, so the 50
    // requests and the end of the grace period come when a handler is called.
    SearchCycle cycle{
        sender, model,
        SearchTiming{50, std::chrono::hours(1), std::chrono::hours(1), test::kTestAnswerPort}};
};

TEST_F(CycleFixture, FullCycleStepsThroughItsStates) {
    // A row from before the search, so that the empty table checked below shows clearing and not a
    // table that never had rows.
    model.OnPacketReceived(Answer(9));
    QSignalSpy started(&cycle, &SearchCycle::searchStarted);
    QSignalSpy stopping(&cycle, &SearchCycle::stopRequested);
    QSignalSpy ended(&cycle, &SearchCycle::searchEnded);
    QSignalSpy progress(&cycle, &SearchCycle::progressChanged);

    cycle.StartAction();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kSearching);
    EXPECT_TRUE(cycle.running());
    EXPECT_EQ(model.rowCount(), 0) << "a search starts with an empty table";
    EXPECT_EQ(started.count(), 1);

    // The loop stops at 49 because the 50th tick does not leave progress at 50: it ends the
    // requests and sets the bar back to 0.
    for (int tick = 1; tick < 50; ++tick) {
        cycle.OnSearchTimer();
        ASSERT_EQ(cycle.progress(), tick);
    }
    EXPECT_EQ(stopping.count(), 0);
    cycle.OnSearchTimer();
    EXPECT_EQ(cycle.progress(), 0) << "the 50th request empties the bar";
    EXPECT_EQ(progress.last().at(0).toInt(), 0);
    // The last tick signals twice, 50 and then 0, so the full bar is the last entry but one.
    EXPECT_EQ(progress.at(progress.count() - 2).at(0).toInt(), 50);
    EXPECT_EQ(cycle.state(), SearchCycle::State::kStopping);
    EXPECT_EQ(stopping.count(), 1);
    EXPECT_TRUE(cycle.running()) << "answers are still taken during the grace period";

    cycle.OnStopTimer();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kIdle);
    EXPECT_FALSE(cycle.running());
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(CycleFixture, AnswersReachTheTableWhileTheReceiverRuns) {
    cycle.StartAction();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    test::SendToLoopback(Bytes(Answer(1)), test::kTestAnswerPort);
    test::SendToLoopback(Bytes(Answer(2)), test::kTestAnswerPort);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 2; }, 5000));
    // Closing the receiver takes both calls: this one only enters the grace period, in which
    // answers are still taken.
    cycle.StartAction();
    cycle.OnStopTimer();
    // The port is free again: a probe holds it alone, and once the late answer
    // has reached the probe it can no longer reach the list.
    QUdpSocket probe;
    ASSERT_TRUE(test::WaitUntil([&] {
        // DontShareAddress makes the bind fail while another socket has the port, so it is tried
        // again until the receiver has gone.
        return probe.bind(QHostAddress::AnyIPv4, test::kTestAnswerPort,
                          QAbstractSocket::DontShareAddress);
    })) << "the receiver let its port go";
    test::SendToLoopback(Bytes(Answer(3)), test::kTestAnswerPort);
    ASSERT_TRUE(test::WaitUntil([&] { return probe.hasPendingDatagrams(); }));
    EXPECT_EQ(model.rowCount(), 2) << "nothing is taken after the receiver closed";
}

TEST_F(CycleFixture, ASearchFlagsRowsOutsideTheSubnetsItSendsFrom) {
    // A table told of no subnet flags nothing; the search tells it its own.
    model.setLocalSubnets({});
    cycle.StartAction();
    EXPECT_EQ(model.cameras().localSubnets(),
              (std::vector<Ipv4Subnet>{{{127, 0, 0, 1}, {255, 0, 0, 0}}}));
    test::SendToLoopback(Bytes(test::SampleAnswer({2, 0, 0, 0, 0, 1}).ip({127, 0, 0, 9})),
                         test::kTestAnswerPort);
    test::SendToLoopback(Bytes(test::SampleAnswer({2, 0, 0, 0, 0, 2}).ip({10, 1, 2, 3})),
                         test::kTestAnswerPort);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 2; }, 5000));
    const CameraList& rows = model.cameras();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const bool outside = rows.row(k).record.ipAddress() == Ipv4Address{10, 1, 2, 3};
        EXPECT_EQ(rows.flags(k), (RowFlags{.sameIp = false, .otherSubnet = outside})) << k;
    }
}

TEST_F(CycleFixture, TakenPortKeepsTheRowsAndStaysIdle) {
    Receiver squatter;
    ASSERT_FALSE(squatter.StartReceiver([](ReceivedAnswers&&) {}, test::kTestAnswerPort));
    model.OnPacketReceived(Answer(1));
    QSignalSpy messages(&cycle, &SearchCycle::messageRaised);
    cycle.StartAction();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString().toStdString(), kRecvSocketBindFailed);
    EXPECT_EQ(cycle.state(), SearchCycle::State::kIdle);
    // Starting normally empties the table; the surviving row shows that the port is taken before
    // anything is cleared.
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(CycleFixture, StopDuringStoppingRestartsTheGrace) {
    cycle.StartAction();
    cycle.OnSearchTimer();
    cycle.StartAction();
    EXPECT_EQ(cycle.progress(), 0);
    EXPECT_EQ(cycle.state(), SearchCycle::State::kStopping);
    // Created after the first stop, so its count of 1 belongs to the second stop alone.
    QSignalSpy stopping(&cycle, &SearchCycle::stopRequested);
    cycle.StartAction();
    EXPECT_EQ(stopping.count(), 1);
    EXPECT_EQ(cycle.state(), SearchCycle::State::kStopping);
}

// A cycle that ends once quiet, on a clock the test steps.
struct QuietCycleFixture : test::IsolatedTest {
    static SearchTiming Timing() {
        SearchTiming timing{50, std::chrono::hours(1), std::chrono::hours(1),
                            test::kTestAnswerPort};
        timing.untilQuiet = std::chrono::milliseconds(500);
        return timing;
    }

    std::uint32_t now = 1000;
    SendSocket sender{LocalAddressSource::Fixed({{127, 0, 0, 1}})};
    CameraTableModel model{false, {}};
    // The clock reads now at each call, so adding to now moves the cycle's time. now is declared
    // before the cycle and so has its value when the cycle is constructed.
    SearchCycle cycle{sender, model, Timing(), [this] { return now; }};
    QSignalSpy ended{&cycle, &SearchCycle::searchEnded};
};

TEST_F(QuietCycleFixture, EndsOnlyOnceARequestWentOutAndNoNewCameraCameForThePeriod) {
    cycle.StartAction();
    now += 60000;
    cycle.OnQuietTimer();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kSearching) << "no request has gone out yet";

    cycle.OnSearchTimer();
    EXPECT_EQ(cycle.requestsSent(), 1);
    now += 300;
    cycle.TakeBatch({{Answer(1)}, {0}, {}});
    now += 499;
    cycle.TakeBatch({{Answer(1)}, {0}, {}});  // a repeat is not a new camera
    cycle.OnQuietTimer();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kSearching) << "the new camera is 499 ms old";
    EXPECT_EQ(ended.count(), 0);

    now += 1;
    cycle.OnQuietTimer();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kIdle);
    EXPECT_FALSE(cycle.running()) << "the receiver closes at once";
    EXPECT_EQ(cycle.progress(), 0);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(model.rowCount(), 1) << "the rows found stay";
    cycle.OnQuietTimer();
    EXPECT_EQ(ended.count(), 1) << "an ended search ends once";
}

TEST_F(QuietCycleFixture, QuietAfterTheFirstRequestEndsEvenWithoutCamerasAndDuringTheGrace) {
    // Both passes use the same cycle, which the first must leave idle for the second to start;
    // hence two ends in total. No camera answers, so the period runs from the request: 499 ms is
    // too short, 500 is enough.
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "during the grace period" : "while requests go out");
        cycle.StartAction();
        cycle.OnSearchTimer();
        if (stopFirst) {
            cycle.StartAction();
            ASSERT_EQ(cycle.state(), SearchCycle::State::kStopping);
        }
        now += 499;
        cycle.OnQuietTimer();
        EXPECT_NE(cycle.state(), SearchCycle::State::kIdle);
        now += 1;
        cycle.OnQuietTimer();
        EXPECT_EQ(cycle.state(), SearchCycle::State::kIdle);
        EXPECT_FALSE(cycle.running());
    }
    EXPECT_EQ(ended.count(), 2);
}

TEST_F(CycleFixture, WithoutTheQuietOptionOnlyTheCycleEndsTheSearch) {
    cycle.StartAction();
    cycle.OnSearchTimer();
    // untilQuiet keeps its default in this fixture, so the handler must leave the state alone even
    // after a request has gone out.
    cycle.OnQuietTimer();
    EXPECT_EQ(cycle.state(), SearchCycle::State::kSearching);
}

}  // namespace
}  // namespace velmora
