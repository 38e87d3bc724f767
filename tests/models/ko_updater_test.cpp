/*
 * Drives CKOUpdater through uploads over loopback, with fake cameras taking the TCP request and
 * SendProgress supplying the UDP write percentages. Reports stay at Sending until the camera has
 * acknowledged the whole request, then turn to Writing; after that, percentages reaching the
 * shared ProgressListener become write progress, and 100 ends in Finish. Errors and time-outs end
 * in Fail with a reason, while Cancel ends without a report. Upload tests attach their QSignalSpy
 * before Run, so that the first report is not missed. The waits run the event loop, without which
 * neither updater nor listener gets on.
 */
#include "update/ko_updater.h"

#include <unistd.h>

#include <algorithm>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"
#include "update/fail_reasons.h"
#include "update/update_messages.h"
#include "upload_fixtures.h"

namespace velmora {
namespace {

using test::FakeCamera;
using test::kTestProgressPort;
using test::SendProgress;
using test::SteppedCamera;
using test::UploadSink;

// The listener tells cameras apart by the sender's address alone, so two loopback addresses are
// enough to play the camera and a stranger on one machine.
const QHostAddress kCamera(QStringLiteral("127.0.0.1"));
const QHostAddress kStranger(QStringLiteral("127.0.0.2"));

std::shared_ptr<const FirmwareFile> Firmware(std::size_t length) {
    auto file = std::make_shared<FirmwareFile>();
    file->name = "fw.bin";
    file->bytes.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The i * 7 term alone would repeat every 256 bytes and could hide a block sent twice or
        // out of place. The i / 997 term shifts the pattern slowly: byte 0 is 0, while byte 1024
        // is 7168 + 1, which leaves 1 after the cast.
        file->bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 997);
    }
    return file;
}

// Argument 0 of progressReported is the UpdateProgress and argument 1 is the reason text, which
// LastReason reads. The result is a copy, so reports that arrive later do not change it.
std::vector<UpdateProgress> Reports(const QSignalSpy& spy) {
    std::vector<UpdateProgress> reports;
    for (const QList<QVariant>& call : spy) {
        reports.push_back(call.at(0).value<UpdateProgress>());
    }
    return reports;
}

std::vector<std::int32_t> StatesOf(const std::vector<UpdateProgress>& reports) {
    std::vector<std::int32_t> states;
    for (const UpdateProgress& r : reports) {
        states.push_back(r.state);
    }
    return states;
}

// Gives each upload test an open listener on the test port and a set of time-outs. MakeUpdater
// hands the time-outs to the constructor, so a test that needs other limits sets them before
// calling it.
struct UpdaterFixture : test::IsolatedTest {
    ProgressListener listener{kTestProgressPort};
    UploadTimeouts timeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                            std::chrono::milliseconds(5000)};

    void SetUp() override {
        IsolatedTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // listener would still be opened in a test that is not to run.
        if (IsSkipped()) {
            return;
        }
        ASSERT_FALSE(listener.Open().has_value());
    }

    // The 2 and 5 come back as the second and third fields of the reports, as in {UPDATE_SENDING,
    // 2, 5, 0}. The updater is returned idle, which leaves the test time to attach its spy before
    // Run.
    std::unique_ptr<CKOUpdater> MakeUpdater(std::shared_ptr<const FirmwareFile> file,
                                            const QString& host, int port) {
        auto updater = std::make_unique<CKOUpdater>(2, 5, std::move(file), listener, timeouts);
        updater->SetTarget(host, port);
        return updater;
    }

    // Waits for the given number of reports.
    // Generous: a 16 MiB upload under the sanitizers on a busy machine takes a
    // while, and the wait ends the moment the condition holds.
    static bool WaitFor(QSignalSpy& spy, int count, int ms = 60000) {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, ms);
    }
    // Looks at the newest report only. A state that is followed by another within the same turn of
    // the event loop can be missed here, so a test that expects that has to search the whole list
    // of reports.
    static bool WaitForState(QSignalSpy& spy, std::int32_t state, int ms = 60000) {
        return QTest::qWaitFor(
            [&] {
                return !spy.isEmpty() && spy.last().at(0).value<UpdateProgress>().state == state;
            },
            ms);
    }
    static QString LastReason(const QSignalSpy& spy) { return spy.last().at(1).toString(); }

    // Until the camera's stack takes no more and the uploader has seen all it
    // acknowledged: the same count twice over a turn of the event loop.
    static bool WaitForSettled(const SteppedCamera& camera, const CKOUpdater& updater) {
        // No real byte count is -1, so the first look can never count as settled and at least two
        // looks are needed.
        qint64 before = -1;
        return QTest::qWaitFor(
            [&] {
                const qint64 taken = camera.bytesTaken();
                // Three things must hold in one look: the camera has read up to its limit, its
                // count has not moved since the last look, and the updater has seen exactly that
                // count acknowledged. Equality with the updater alone could also hold for a moment
                // while bytes are still flowing.
                const bool settled =
                    camera.readToLimit() && taken == before &&
                    updater.acknowledgedBytes() == static_cast<std::uint64_t>(taken);
                before = taken;
                return settled;
            },
            20000);
    }

    // Every datagram sent to the listener so far has been handed out: a probe
    // sent after them has arrived.
    void DrainListener() {
        const QHostAddress probe(QStringLiteral("127.0.0.3"));
        bool seen = false;
        ASSERT_TRUE(listener.Subscribe(probe.toIPv4Address(), [&seen](int) { seen = true; }));
        SendProgress(probe, 1);
        ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen; }));
        // The handler refers to the local variable seen, so it must not stay subscribed after this
        // function returns. Removing it also frees the probe address for the next call and keeps
        // subscriberCount true to the uploads.
        listener.Unsubscribe(probe.toIPv4Address());
    }
};

TEST_F(UpdaterFixture, UploadsTheRequestAndFollowsTheWritePercentages) {
    const auto file = Firmware(300000);
    UploadSink sink(kCamera);
    auto updater = MakeUpdater(file, QStringLiteral("127.0.0.1"), sink.port());
    QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
    updater->Run();
    ASSERT_TRUE(WaitForState(spy, UPDATE_WRITING));

    const std::string head = FormatUploadHead("127.0.0.1", file->bytes.size(), "fw.bin");
    QByteArray expected = QByteArray::fromStdString(head);
    expected.append(reinterpret_cast<const char*>(file->bytes.data()),
                    static_cast<qsizetype>(file->bytes.size()));
    expected.append(kUploadTail.data(), static_cast<qsizetype>(kUploadTail.size()));
    // Writing is reported on acknowledgement by the sink's TCP stack, which can come before the
    // sink itself has read the last bytes, so the test waits for the full length before comparing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.received().size() >= expected.size(); }));
    EXPECT_TRUE(sink.received() == expected);

    const auto sending = Reports(spy);
    ASSERT_GE(sending.size(), 3u);
    EXPECT_EQ(sending.front(), (UpdateProgress{UPDATE_SENDING, 2, 5, 0}));
    // Leaves out the first report, which has no predecessor, and the last, which is Writing. With
    // five reports, indexes 1 to 3 are checked.
    for (std::size_t i = 1; i + 1 < sending.size(); ++i) {
        EXPECT_EQ(sending[i].state, UPDATE_SENDING);
        EXPECT_GT(sending[i].value, sending[i - 1].value) << "percentages only rise";
    }
    EXPECT_EQ(sending[sending.size() - 2].value, 100);
    EXPECT_EQ(sending.back(), (UpdateProgress{UPDATE_WRITING, 2, 5, 100}));

    // Drops the sending reports, so that the counts and indexes below start with the first write
    // percentage.
    spy.clear();
    SendProgress(kStranger, 100);  // not this camera: ignored
    SendProgress(kCamera, 20);
    SendProgress(kCamera, 60, kTestProgressPort, 25);
    SendProgress(kCamera, 40);
    // Four datagrams went out but three reports are expected, since the stranger's adds none.
    // Waiting for them before the 100 is sent keeps the falling 40 from being confused with the
    // end.
    ASSERT_TRUE(WaitFor(spy, 3));
    SendProgress(kCamera, 100);
    ASSERT_TRUE(WaitForState(spy, UPDATE_FINISH));
    const auto writing = Reports(spy);
    ASSERT_EQ(writing.size(), 4u);
    EXPECT_EQ(writing[0], (UpdateProgress{UPDATE_WRITE_PROGRESS, 2, 5, 20}));
    EXPECT_EQ(writing[1].value, 60);
    EXPECT_EQ(writing[2].value, 40) << "falling write percentages are reported as they come";
    EXPECT_EQ(writing[3], (UpdateProgress{UPDATE_FINISH, 2, 5, 100}));
    EXPECT_TRUE(updater->ended());
    EXPECT_EQ(listener.subscriberCount(), 0u);
}

TEST_F(UpdaterFixture, OneHundredFirstGivesWritingThenFinish) {
    UploadSink sink(kCamera);
    auto updater = MakeUpdater(Firmware(10), QStringLiteral("127.0.0.1"), sink.port());
    QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
    updater->Run();
    ASSERT_TRUE(WaitForState(spy, UPDATE_WRITING));
    SendProgress(kCamera, 100);
    ASSERT_TRUE(WaitForState(spy, UPDATE_FINISH));
    // The two Sending reports are the opening 0 and the closing 100. No write progress stands
    // between Writing and Finish, because a first percentage of 100 is reported as Finish
    // directly.
    EXPECT_EQ(StatesOf(Reports(spy)), (std::vector<std::int32_t>{UPDATE_SENDING, UPDATE_SENDING,
                                                                 UPDATE_WRITING, UPDATE_FINISH}));
    EXPECT_EQ(Reports(spy)[1].value, 100) << "a short file still reports 100 once";
}

TEST_F(UpdaterFixture, ProgressBeforeTheRequestIsAcknowledgedIsDropped) {
    // A camera that has not taken the request cannot have written it: what it
    // reports meanwhile is dropped, never kept for later.
    UploadSink sink(kCamera, 0, UploadSink::Mode::kNeverRead);
    // 16 MiB is meant to be far more than the socket buffers on both sides take, so with a sink
    // that does not read, the request cannot become fully acknowledged before StartReading.
    auto updater = MakeUpdater(Firmware(16u << 20), QStringLiteral("127.0.0.1"), sink.port());
    QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
    updater->Run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.connections() == 1; }));
    SendProgress(kCamera, 30);
    SendProgress(kCamera, 100);
    // Both early percentages must have been judged before the sink starts to read. Without this
    // they could arrive after the last acknowledgement and be accepted, and the test would depend
    // on timing.
    DrainListener();
    EXPECT_EQ(spy.last().at(0).value<UpdateProgress>().state, UPDATE_SENDING);
    sink.StartReading();
    ASSERT_TRUE(WaitForState(spy, UPDATE_WRITING));
    SendProgress(kCamera, 50);
    SendProgress(kCamera, 100);
    ASSERT_TRUE(WaitForState(spy, UPDATE_FINISH));
    const auto reports = Reports(spy);
    ASSERT_GE(reports.size(), 4u);
    // Counted from the end because the number of Sending reports before it varies with the speed
    // of the upload. The last three must be Writing, write progress 50 and Finish.
    EXPECT_EQ(reports[reports.size() - 3].state, UPDATE_WRITING);
    EXPECT_EQ(reports[reports.size() - 2], (UpdateProgress{UPDATE_WRITE_PROGRESS, 2, 5, 50}))
        << "the early 30 is not replayed";
    EXPECT_EQ(reports.back().state, UPDATE_FINISH);
}

TEST_F(UpdaterFixture, OnlyATrueHundredFinishesAndOnlyAcknowledgedBytesCountAsSent) {
    // One camera behaviour with the state it must end in. The reason is compared only for Fail;
    // for Finish the test requires it to be empty.
    struct Case {
        const char* name;
        FakeCamera::Behaviour behaviour;
        std::size_t fileLength;
        std::int32_t end;
        const char* reasonStart;
    };
    const Case cases[] = {
        {"early 100, slow body", FakeCamera::Behaviour::kEarly100, 2u << 20, UPDATE_FINISH, ""},
        {"fast camera", FakeCamera::Behaviour::kFast, 4u << 20, UPDATE_FINISH, ""},
        {"closes, then 100", FakeCamera::Behaviour::kCloseThen100, 1u << 20, UPDATE_FINISH, ""},
        {"reset mid-body", FakeCamera::Behaviour::kResetMidBody, 8u << 20, UPDATE_FAIL,
         "connection reset with "},
    };
    // Long enough that a time-out cannot be what ends any of them here.
    timeouts.stall = std::chrono::milliseconds(60000);
    timeouts.progress = std::chrono::milliseconds(60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCamera camera(kCamera, c.behaviour);
        ASSERT_TRUE(camera.listening());
        auto updater =
            MakeUpdater(Firmware(c.fileLength), QStringLiteral("127.0.0.1"), camera.port());
        QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
        // What the camera had when each report went out.
        int sentBeforeTheCameraHadIt = 0;
        int finishBeforeTheRealHundred = 0;
        // The slot runs inside the emit, since both ends live in the same thread, and so samples
        // the camera at the moment of the report. Checked after the upload, the camera would have
        // the whole request and a premature report would go unnoticed.
        QObject::connect(updater.get(), &CKOUpdater::progressReported, updater.get(),
                         [&](const UpdateProgress& p, const QString&) {
                             const bool sent = (p.state == UPDATE_SENDING && p.value == 100) ||
                                               p.state == UPDATE_WRITING;
                             // The bool adds 0 or 1, so the counter ends up as the number of
                             // reports that claimed a complete request too early. It must stay 0,
                             // as must the one below for Finish.
                             sentBeforeTheCameraHadIt += sent && !camera.stackHasWholeRequest();
                             finishBeforeTheRealHundred +=
                                 p.state == UPDATE_FINISH && !camera.realHundredSent();
                         });
        updater->Run();
        ASSERT_TRUE(WaitForState(spy, c.end, 20000));
        // A percentage sent around the end may still be queued; handling it now makes a second end
        // or a late report show up in the checks below.
        DrainListener();
        const auto reports = Reports(spy);
        EXPECT_EQ(reports.back().state, c.end) << "nothing after the end";
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [](const UpdateProgress& p) {
                                    return p.state == UPDATE_FINISH || p.state == UPDATE_FAIL;
                                }),
                  1);
        EXPECT_EQ(sentBeforeTheCameraHadIt, 0);
        EXPECT_EQ(finishBeforeTheRealHundred, 0);
        if (c.end == UPDATE_FAIL) {
            EXPECT_TRUE(LastReason(spy).startsWith(QString::fromLatin1(c.reasonStart)));
            // Rebuilds the reason from the updater's own counters, so the text has to name exactly
            // the bytes that were acknowledged and the size of the whole request, not of the file.
            EXPECT_EQ(LastReason(spy).toStdString(),
                      ConnectionResetReason(updater->acknowledgedBytes(), updater->requestBytes()));
            EXPECT_LT(updater->acknowledgedBytes(), updater->requestBytes());
            EXPECT_LT(camera.bytesRead(), static_cast<qint64>(c.fileLength));
        } else {
            EXPECT_TRUE(camera.bodyRead());
            EXPECT_TRUE(LastReason(spy).isEmpty());
            EXPECT_EQ(updater->acknowledgedBytes(), updater->requestBytes());
        }
    }
}

TEST_F(UpdaterFixture, WriteProgressIsJudgedByWhatIsUnacknowledgedWhenItArrives) {
    // The camera claims 100 with part of the request unread, and its stack
    // acknowledges no more meanwhile. With more than a window's worth missing
    // the claim is false and is dropped for good; with less it may be true and
    // waits for the last acknowledgement.
    struct Case {
        const char* name;
        // Bytes the camera has not read when it claims 100. The unacknowledged count is smaller
        // than this, because the camera's stack also acknowledges what waits in its receive
        // buffer.
        qint64 unreadAtHundred;
        bool held;
    };
    const Case cases[] = {
        {"far from the end", 600 * 1024, false},
        {"within a window of the end", 48 * 1024, true},
    };
    timeouts.stall = std::chrono::milliseconds(60000);
    timeouts.progress = std::chrono::milliseconds(60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Firmware(2u << 20);
        SteppedCamera camera(kCamera);
        ASSERT_TRUE(camera.listening());
        auto updater = MakeUpdater(file, QStringLiteral("127.0.0.1"), camera.port());
        QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
        updater->Run();
        const auto request = static_cast<qint64>(updater->requestBytes());
        // For the first case the camera stops 614400 bytes before the end of a request of a little
        // over 2 MiB. ReadUpTo takes a position in the whole request, head included, not in the
        // file.
        camera.ReadUpTo(request - c.unreadAtHundred);
        ASSERT_TRUE(WaitForSettled(camera, *updater));
        const std::uint64_t unacked = updater->requestBytes() - updater->acknowledgedBytes();
        ASSERT_GT(unacked, 0u);
        // Checks the setup, not the updater: how much the stack buffers depends on the system, so
        // the test makes sure the case really falls on its intended side of kTrustedUnacked. A
        // count equal to the limit belongs to the held side.
        ASSERT_EQ(unacked > CKOUpdater::kTrustedUnacked, !c.held) << unacked;

        SendProgress(kCamera, 100);
        DrainListener();
        // Holds for both cases: even a claim that is kept must not be reported before the rest of
        // the request has been acknowledged.
        EXPECT_EQ(spy.last().at(0).value<UpdateProgress>().state, UPDATE_SENDING);

        camera.ReadUpTo(request);
        // Searches all states instead of using WaitForState, because in the held case Finish
        // follows Writing so closely that Writing may never be seen as the last report.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto states = StatesOf(Reports(spy));
            return std::find(states.begin(), states.end(), UPDATE_WRITING) != states.end();
        }));
        // Gives a wrongly kept 100 the chance to appear before the last state is judged.
        DrainListener();
        const auto states = StatesOf(Reports(spy));
        EXPECT_EQ(states.back(), c.held ? UPDATE_FINISH : UPDATE_WRITING)
            << (c.held ? "the held 100 finishes" : "the dropped 100 is not replayed");
        if (c.held) {
            EXPECT_EQ(states[states.size() - 2], UPDATE_WRITING);
            continue;
        }
        // After the drop the updater must still listen: a fresh 60 is reported and a fresh 100
        // finishes. This also shows that the false claim did not end the upload or its
        // subscription.
        SendProgress(kCamera, 60);
        SendProgress(kCamera, 100);
        ASSERT_TRUE(WaitForState(spy, UPDATE_FINISH));
        const auto reports = Reports(spy);
        EXPECT_EQ(reports[reports.size() - 2], (UpdateProgress{UPDATE_WRITE_PROGRESS, 2, 5, 60}));
    }
}

TEST_F(UpdaterFixture, PercentagesAndTheResetReasonCountWhatTheCameraAcknowledged) {
    // The camera stops reading halfway: its stack soon takes no more, while this
    // side's kernel holds megabytes more of the request. The percentage stops
    // where the acknowledgements stop, and the reset names their exact count.
    timeouts.stall = std::chrono::milliseconds(60000);
    const auto file = Firmware(8u << 20);
    SteppedCamera camera(kCamera);
    auto updater = MakeUpdater(file, QStringLiteral("127.0.0.1"), camera.port());
    QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
    updater->Run();
    // The request counts the HTTP head and tail as well as the file, so acknowledged bytes must be
    // compared with this total and not with the file's size.
    EXPECT_EQ(updater->requestBytes(),
              FormatUploadHead("127.0.0.1", file->bytes.size(), "fw.bin").size() +
                  file->bytes.size() + kUploadTail.size());
    camera.ReadUpTo(static_cast<qint64>(updater->requestBytes() / 2));
    ASSERT_TRUE(WaitForSettled(camera, *updater));
    const auto taken = static_cast<std::uint64_t>(camera.bytesTaken());
    // Works out the expected value from the bytes the camera's stack took, not from what the
    // updater says about itself, so counting bytes merely handed to the local kernel would give a
    // higher percentage and fail.
    const int percent = UploadPercentRule::Percent(taken, file->bytes.size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return spy.last().at(0).value<UpdateProgress>().value == percent; }, 5000))
        << "the percentage follows the acknowledgements";
    const auto sending = Reports(spy);
    for (std::size_t i = 1; i < sending.size(); ++i) {
        EXPECT_EQ(sending[i].state, UPDATE_SENDING);
        EXPECT_GT(sending[i].value, sending[i - 1].value);
    }

    camera.Reset();
    ASSERT_TRUE(WaitForState(spy, UPDATE_FAIL, 20000));
    EXPECT_EQ(LastReason(spy).toStdString(), ConnectionResetReason(taken, updater->requestBytes()));
    EXPECT_EQ(updater->acknowledgedBytes(), taken) << "kept after the end";
    // Fail repeats the last percentage reached instead of going back to 0 or on to 100.
    EXPECT_EQ(spy.last().at(0).value<UpdateProgress>().value, percent);
}

TEST_F(UpdaterFixture, FailuresEndWithFail) {
    struct Case {
        const char* name;
        UploadSink::Mode mode;
        // The first three cases use 64 MiB so that kernel buffers cannot swallow the whole
        // request; if they did, the updater might leave Sending before the sink breaks off. The
        // silent camera needs a file that goes through completely.
        std::size_t fileLength;
        bool sendProgress;
        std::int32_t lastStateBeforeFail;
        QString reasonStart;
    };
    // A sink that never reads stalls the writes; one that resets or closes
    // midway breaks them; one that reads all but never reports leaves the wait
    // to its time-out.
    const Case cases[] = {
        {"stall", UploadSink::Mode::kNeverRead, 64u << 20, false, UPDATE_SENDING,
         QStringLiteral("write stalled")},
        {"reset", UploadSink::Mode::kResetAfter, 64u << 20, false, UPDATE_SENDING,
         QStringLiteral("connection reset with ")},
        {"closed in order", UploadSink::Mode::kHalfCloseAfter, 64u << 20, false, UPDATE_SENDING,
         QStringLiteral("connection closed by the camera with ")},
        {"silent camera", UploadSink::Mode::kReadAll, 100000, false, UPDATE_WRITING,
         QString::fromUtf8("no write progress for 0.3 s \u2014 the camera may still be writing; "
                           "do not power it off; search again in a few minutes")},
    };
    // Short limits keep the cases quick. The progress limit of 300 ms is also the one that the
    // last case's reason prints as 0.3 s.
    timeouts.stall = std::chrono::milliseconds(300);
    timeouts.progress = std::chrono::milliseconds(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadSink sink(kCamera, 0, c.mode, 100000);
        auto updater =
            MakeUpdater(Firmware(c.fileLength), QStringLiteral("127.0.0.1"), sink.port());
        QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
        updater->Run();
        ASSERT_TRUE(WaitForState(spy, UPDATE_FAIL, 20000));
        const auto reports = Reports(spy);
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[reports.size() - 2].state, c.lastStateBeforeFail);
        EXPECT_EQ(reports.back().value, reports[reports.size() - 2].value)
            << "Fail carries the last percentage";
        EXPECT_TRUE(LastReason(spy).startsWith(c.reasonStart)) << LastReason(spy).toStdString();
        EXPECT_TRUE(updater->ended());
        EXPECT_EQ(listener.subscriberCount(), 0u);
        // The upload has ended and its subscription is gone, so a 100 from the right address,
        // though it would normally finish an upload, must leave this count as it is.
        const auto count = spy.count();
        SendProgress(kCamera, 100);
        DrainListener();
        EXPECT_EQ(spy.count(), count) << "nothing after";
    }
}

TEST_F(UpdaterFixture, UnreachableTargetsFail) {
    // Accepted connections fill a backlog of one, so the next connection waits
    // for a handshake that never completes.
    UniqueFd full(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(full.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // On Linux a backlog of 0 still lets one completed connection wait, which is the single place
    // the fillers take up.
    ASSERT_EQ(::listen(full.get(), 0), 0);
    // The socket was bound to port 0, so the kernel picked a free port; it has to be read back
    // before the fillers or the updater can connect to it.
    socklen_t length = sizeof address;
    ::getsockname(full.get(), reinterpret_cast<sockaddr*>(&address), &length);
    const int fullPort = ntohs(address.sin_port);
    std::vector<UniqueFd> fillers;
    // Non-blocking sockets make connect return at once, since the fillers that find the queue full
    // would otherwise hang here. They stay open in the vector to the end of the test, so the queue
    // stays full while the updater tries.
    for (int i = 0; i < 3; ++i) {
        fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // A backlog of one is full once a handshake has completed into it.
    pollfd queued{full.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&queued, 1, 5000), 1) << "a filler's connection waits to be accepted";

    int refusedPort = 0;
    {
        // The sink is destroyed at the end of this block, which leaves a port number that was
        // valid a moment ago but has no listener, so connecting to it is refused.
        const UploadSink closed(kCamera);
        refusedPort = closed.port();
    }

    timeouts.connect = std::chrono::milliseconds(500);
    struct Case {
        QString host;
        int port;
        const char* reason;
    };
    // Two cases need a network attempt and four are turned down on their arguments. Neither a name
    // nor the short form 127.1 counts as dotted IPv4, although the system could resolve both, and
    // 65536 is one above the highest port.
    for (const Case& c : {Case{QStringLiteral("127.0.0.1"), fullPort, "connect time-out"},
                          Case{QStringLiteral("127.0.0.1"), refusedPort, "connection refused"},
                          Case{QStringLiteral("localhost"), 80, "no dotted IPv4 address"},
                          Case{QStringLiteral("127.1"), 80, "no dotted IPv4 address"},
                          Case{QStringLiteral("127.0.0.1"), 0, "no HTTP port"},
                          Case{QStringLiteral("127.0.0.1"), 65536, "no HTTP port"}}) {
        SCOPED_TRACE(c.host.toStdString() + ":" + std::to_string(c.port));
        auto updater = MakeUpdater(Firmware(1000), c.host, c.port);
        QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
        updater->Run();
        ASSERT_TRUE(WaitForState(spy, UPDATE_FAIL, 5000));
        // A target that is turned down without a connection gives the same pair of reports as one
        // that fails on the network, so a receiver sees Sending before Fail either way.
        EXPECT_EQ(StatesOf(Reports(spy)), (std::vector<std::int32_t>{UPDATE_SENDING, UPDATE_FAIL}));
        EXPECT_EQ(LastReason(spy), QString::fromLatin1(c.reason));
    }
}

TEST_F(UpdaterFixture, OnlyAWholeRequestIsClosedInOrder) {
    // A cut request that ended in order could pass for a whole one at a lax
    // camera: whatever ends an upload early resets its connection.
    enum class End { kStalled, kCancelled, kWhole };
    struct Case {
        const char* name;
        End end;
        // 0 stands for an orderly end of the stream and ECONNRESET for a reset, as ReadToEnd
        // returns them.
        int seen;  // what the camera's stack sees after its last byte
    };
    timeouts.stall = std::chrono::milliseconds(300);
    for (const Case& c : {Case{"stalled", End::kStalled, ECONNRESET},
                          Case{"cancelled", End::kCancelled, ECONNRESET},
                          Case{"whole and finished", End::kWhole, 0}}) {
        SCOPED_TRACE(c.name);
        SteppedCamera camera(kCamera);
        auto updater = MakeUpdater(Firmware(2u << 20), QStringLiteral("127.0.0.1"), camera.port());
        QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
        updater->Run();
        const auto request = static_cast<qint64>(updater->requestBytes());
        switch (c.end) {
            case End::kStalled:
                camera.ReadUpTo(request / 2);
                ASSERT_TRUE(WaitForState(spy, UPDATE_FAIL, 20000));
                EXPECT_EQ(LastReason(spy), QStringLiteral("write stalled"));
                break;
            case End::kCancelled:
                camera.ReadUpTo(request / 2);
                // Cancelling only after the flow has settled means that about half the request is
                // still unsent or unacknowledged, so the connection is certainly cut in
                // mid-request.
                ASSERT_TRUE(WaitForSettled(camera, *updater));
                updater->Cancel();
                break;
            case End::kWhole:
                camera.ReadUpTo(request);
                ASSERT_TRUE(WaitForState(spy, UPDATE_WRITING, 20000));
                SendProgress(kCamera, 100);
                ASSERT_TRUE(WaitForState(spy, UPDATE_FINISH));
                break;
        }
        EXPECT_EQ(camera.ReadToEnd(), c.seen);
        // Compares two truth values: the whole request must have been taken in the last case, and
        // must not have been in the other two.
        EXPECT_EQ(camera.bytesTaken() == request, c.end == End::kWhole);
    }
}

TEST_F(UpdaterFixture, CancelEndsWithoutAReport) {
    UploadSink sink(kCamera, 0, UploadSink::Mode::kNeverRead);
    auto updater = MakeUpdater(Firmware(32u << 20), QStringLiteral("127.0.0.1"), sink.port());
    QSignalSpy spy(updater.get(), &CKOUpdater::progressReported);
    updater->Run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.connections() == 1; }));
    const auto before = spy.count();
    updater->Cancel();
    // A report that was queued rather than emitted inside Cancel would only arrive now, so the
    // events are handled before the count is compared.
    ASSERT_TRUE(test::DrainPendingEvents());
    EXPECT_EQ(spy.count(), before);
    EXPECT_TRUE(updater->ended());
}

TEST(ProgressListener, DispatchesBySenderAndIgnoresStrangers) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    ProgressListener listener(kTestProgressPort);
    ASSERT_FALSE(listener.Open().has_value());
    std::vector<int> first;
    std::vector<int> second;
    ASSERT_TRUE(listener.Subscribe(QHostAddress(QStringLiteral("127.0.0.11")).toIPv4Address(),
                                   [&](int p) { first.push_back(p); }));
    ASSERT_TRUE(listener.Subscribe(QHostAddress(QStringLiteral("127.0.0.12")).toIPv4Address(),
                                   [&](int p) { second.push_back(p); }));
    // The refusal must also leave the first handler in place: the 20 and 40 sent later from this
    // address still reach second, not the empty lambda offered here.
    EXPECT_FALSE(
        listener.Subscribe(QHostAddress(QStringLiteral("127.0.0.12")).toIPv4Address(), [](int) {}))
        << "one upload per camera address";
    SendProgress(QHostAddress(QStringLiteral("127.0.0.11")), 10);
    SendProgress(QHostAddress(QStringLiteral("127.0.0.13")), 99);
    SendProgress(QHostAddress(QStringLiteral("127.0.0.12")), 20);
    SendProgress(QHostAddress(QStringLiteral("127.0.0.11")), 0, kTestProgressPort, 0);  // empty
    SendProgress(QHostAddress(QStringLiteral("127.0.0.11")), 30);
    // The marker comes last on the same socket: once it is in, every datagram
    // before it has been dispatched or dropped.
    SendProgress(QHostAddress(QStringLiteral("127.0.0.12")), 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.size() == 2; }));
    // Of the six datagrams, 99 comes from an address without a subscriber and one is empty.
    // Neither shows up in a list, and the empty one does not turn into a percentage of 0.
    EXPECT_EQ(first, (std::vector<int>{10, 30}));
    EXPECT_EQ(second, (std::vector<int>{20, 40}));
}

TEST(ProgressListener, BusyPortIsReported) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    QUdpSocket occupant;
    // The port has to be taken before Open is called; the fixture is not used here because its own
    // listener would already hold it.
    ASSERT_TRUE(occupant.bind(QHostAddress::AnyIPv4, kTestProgressPort));
    ProgressListener listener(kTestProgressPort);
    const auto message = listener.Open();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, QStringLiteral("Update Socket Binding Failed!"));
    EXPECT_FALSE(listener.isOpen());
}

}  // namespace
}  // namespace velmora
