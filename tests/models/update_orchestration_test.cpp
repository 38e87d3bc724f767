/*
 * Runs firmware updates against fake cameras on loopback addresses and checks the table, the
 * prompts and the requests sent. An update first asks for consent, then uploads the file over TCP;
 * the camera's write progress comes back as UDP datagrams and shows in its UPDATE cell, and a
 * reboot request follows at the end. Notices and reboots are multicast, and the capture collects
 * them. Cameras are told apart by the last MAC byte, so the checks hold after rows are sorted,
 * removed or listed again. Uploads advance while the event loop runs, which is why most steps wait
 * for a text or a count.
 */
#include "operations/update_orchestration.h"

#include <fstream>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/fake_prompts.h"
#include "tests/support/network_isolation.h"
#include "tests/support/sample_answer.h"
#include "tests/support/wait_until.h"
#include "update/update_messages.h"
#include "upload_fixtures.h"

namespace velmora {
namespace {

using test::FakeCamera;
using test::kTestProgressPort;
using test::kTestRequestPort;
using test::MulticastCapture;
using test::PortProbe;
using test::SendProgress;
using test::UploadSink;

using test::FakePrompts;

// Everything that identifies the camera derives from n: 2 gives a MAC ending in 02, sub-op 42 and
// address 127.0.0.12. The port must be the one its HTTP side listens on, or the upload finds
// nobody.
SearchPacket CameraAnswer(std::uint8_t n, std::uint16_t httpPort) {
    return test::SampleAnswer({0x02, 0, 0, 0, 0, n})
        .subOp(static_cast<std::uint8_t>(40 + n))
        .ip({127, 0, 0, static_cast<std::uint8_t>(10 + n)})
        .httpPort(httpPort);
}

// Must give the same address as CameraAnswer, since a progress report is credited to a camera by
// the address it comes from.
QHostAddress CameraAddress(std::uint8_t n) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + n));
}

// Three cameras on 127.0.0.11 to .13, each with its HTTP side, listed in order.
struct OrchestrationFixture : test::IsolatedTest {
    // Sends to the same port the capture listens on by default; with different ports Requests()
    // would stay empty.
    SendSocket sender{LocalAddressSource::Fixed({{127, 0, 0, 1}}), kTestRequestPort};
    MulticastCapture capture;
    CameraTableModel model{false, {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    FakePrompts prompts;
    UpdateOrchestration update{model, sender, prompts, Settings()};
    std::vector<std::unique_ptr<UploadSink>> sinks;
    // locks records true when an update starts and false once no upload is left. ended comes after
    // that, when any rebooted cameras have been searched for.
    QSignalSpy locks{&update, &UpdateOrchestration::updateRunningChanged};
    QSignalSpy ended{&update, &UpdateOrchestration::finished};

    // Short waits; these cameras never answer a search, so their proof ends
    // "not back" once it has waited.
    static UpdateSettings Settings() {
        UpdateSettings settings;
        settings.progressPort = kTestProgressPort;
        // The last value agrees with the "3 s" in the expected tooltip, as backWithin does with
        // "no answer within 300 ms"; change the texts along with the values.
        settings.timeouts =
            UploadTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                           std::chrono::milliseconds(3000)};
        settings.backWithin = std::chrono::milliseconds(300);
        settings.searchEvery = std::chrono::milliseconds(100);
        return settings;
    }

    // Looks in the update's own outcomes and not in the table, so it also works for a camera whose
    // row is gone.
    std::string OutcomeOf(std::uint8_t n) const {
        for (const CameraOutcome& camera : update.outcomes()) {
            if (camera.mac[5] == n) {
                return DescribeOutcome(camera.outcome);
            }
        }
        return "<none>";
    }
    QTemporaryDir dir;
    QString firmwarePath;

    void SetUp() override {
        IsolatedTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before any socket is opened.
        if (IsSkipped()) {
            return;
        }
        prompts.confirmUpdate = FakePrompts::Confirming(true);
        ASSERT_FALSE(sender.OpenSendSocket().has_value());
        for (std::uint8_t n = 1; n <= 3; ++n) {
            sinks.push_back(std::make_unique<UploadSink>(CameraAddress(n)));
            ASSERT_TRUE(sinks.back()->listening());
        }
        // Comes after the sinks are made, because each answer carries the port the system gave its
        // sink.
        ListCameras({1, 2, 3});
        firmwarePath = WriteFile("fw.bin", 200000);
    }

    // The order given becomes the row order in an empty table. Each n counts from 1 and must have
    // a live sink at n - 1, whose port is read here.
    void ListCameras(const std::vector<std::uint8_t>& order) {
        for (std::uint8_t n : order) {
            model.OnPacketReceived(CameraAnswer(n, sinks[n - 1]->port()));
        }
    }

    QString WriteFile(const char* name, std::size_t length) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The stream is closed when the function returns, so the content is on file before a
        // caller hands the path on. A length of 0 still creates the file.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << std::string(length, 'x');
        return path;
    }

    std::string UpdateText(std::uint8_t n) const {
        const std::size_t row = model.cameras().FindByMac({0x02, 0, 0, 0, 0, n});
        return row == CameraList::npos ? "<not listed>"
                                       : model.cameras().row(row).text(CameraColumn::kUpdate);
    }

    // The UPDATE cell's tooltip: why the camera failed.
    QString Tooltip(std::uint8_t n) const {
        // Camera n must be listed when this is called, since the row found goes straight into the
        // model index.
        const std::size_t row = model.cameras().FindByMac({0x02, 0, 0, 0, 0, n});
        int section = 0;
        while (model.columnAt(section) != CameraColumn::kUpdate) {
            ++section;
        }
        return model.data(model.index(static_cast<int>(row), section), Qt::ToolTipRole).toString();
    }

    // The 10 s limit has to stay above the 3 s progress timeout, because one test waits here for
    // the "Fail" which that timeout brings.
    bool WaitForText(std::uint8_t n, const std::string& text) {
        return QTest::qWaitFor([&] { return UpdateText(n) == text; }, 10000);
    }

    // The (op, last MAC byte) of every request to a camera sent since the
    // last call; the proof's search requests are not to a camera.
    std::vector<std::pair<int, int>> Requests() {
        std::vector<std::pair<int, int>> requests;
        // TakeAll waits for its own marker behind all earlier datagrams, so an empty result means
        // that nothing was sent, not that it is still on its way.
        for (const SearchPacket& p : capture.TakeAll()) {
            if (p.op() != PKT_SEARCH) {
                requests.emplace_back(p.op(), p.macAddress()[5]);
            }
        }
        return requests;
    }
};

TEST_F(OrchestrationFixture, ReportsFollowTheCameraWhateverHappensToTheRows) {
    ASSERT_TRUE(update.StartUpdate({0, 1, 2}, firmwarePath));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("update 3")});
    ASSERT_EQ(locks.count(), 1);
    EXPECT_TRUE(locks.at(0).at(0).toBool());
    EXPECT_TRUE(update.running());

    for (std::uint8_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(WaitForText(n, "Writing..")) << int(n);
    }
    // Each camera got one update notice, with its own record.
    auto notices = Requests();
    // The uploads run side by side and may finish in any order, so the notices are sorted before
    // they are compared.
    std::sort(notices.begin(), notices.end());
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{15, 1}, {15, 2}, {15, 3}}));

    // A new search lists the cameras again in another order, without camera 2.
    model.RemoveAllRows();
    ListCameras({3, 1});
    SendProgress(CameraAddress(1), 40);
    SendProgress(CameraAddress(3), 70);
    SendProgress(CameraAddress(2), 55);
    ASSERT_TRUE(WaitForText(1, "40 %"));
    ASSERT_TRUE(WaitForText(3, "70 %"));
    EXPECT_EQ(UpdateText(2), "<not listed>");

    SendProgress(CameraAddress(1), 100);
    ASSERT_TRUE(WaitForText(1, "Finish"));
    EXPECT_EQ(Requests(), (std::vector<std::pair<int, int>>{{8, 1}})) << "reboot: camera 1 only";
    EXPECT_TRUE(update.running()) << "two uploads still run";
    EXPECT_EQ(locks.count(), 1);

    SendProgress(CameraAddress(2), 100);  // no longer listed: its upload still ends
    // Camera 2 has no cell to wait on any more, so the drop from two active uploads to one is the
    // sign that its report was taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.activeUploads() == 1; }));
    EXPECT_EQ(Requests(), (std::vector<std::pair<int, int>>{{8, 2}}));

    // Camera 3 never reports 100: its wait times out, and it gets no reboot.
    ASSERT_TRUE(WaitForText(3, "Fail"));
    EXPECT_TRUE(Requests().empty());
    const QString quiet = QString::fromUtf8(
        "no write progress for 3 s \u2014 the camera may still be writing; do not power it off; "
        "search again in a few minutes");
    EXPECT_EQ(Tooltip(3), quiet);
    EXPECT_EQ(Tooltip(1), QString()) << "a finished camera has no reason";
    model.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(Tooltip(3), quiet) << "the reason stays with its camera";
    EXPECT_EQ(Tooltip(1), QString());
    EXPECT_FALSE(update.running());
    ASSERT_EQ(locks.count(), 2);
    EXPECT_FALSE(locks.at(1).at(0).toBool());
    // The rebooted cameras are searched for; neither answers.
    ASSERT_TRUE(test::WaitUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(OutcomeOf(1), "not back: no answer within 300 ms");
    EXPECT_EQ(OutcomeOf(2), "not back: no answer within 300 ms");
    EXPECT_EQ(OutcomeOf(3), "failed: " + quiet.toStdString());
    // The cell tells how the upload went and the outcome whether the camera came back, so "Finish"
    // and "not back" can both hold for one camera.
    EXPECT_EQ(UpdateText(1), "Finish") << "the cell keeps its text";
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(OrchestrationFixture, SortingKeepsEachReportOnItsCamera) {
    ASSERT_TRUE(update.StartUpdate({0, 2}, firmwarePath));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("update 2")});
    ASSERT_TRUE(WaitForText(1, "Writing.."));
    ASSERT_TRUE(WaitForText(3, "Writing.."));
    model.sort(3, Qt::DescendingOrder);  // by address: 3, 2, 1
    ASSERT_EQ(model.cameras().row(0).record.macAddress()[5], 3);
    model.RemoveRows({1});  // camera 2, never selected
    // Camera 3 is now in row 0 and camera 1 in row 1, while the update was started with them in
    // rows 2 and 0. Reports matched by the old row numbers would put camera 1's 30 % on camera 3.
    SendProgress(CameraAddress(3), 100);
    SendProgress(CameraAddress(1), 30);
    ASSERT_TRUE(WaitForText(3, "Finish"));
    ASSERT_TRUE(WaitForText(1, "30 %"));
    EXPECT_EQ(model.cameras().row(0).text(CameraColumn::kUpdate), "Finish");
    EXPECT_EQ(model.cameras().row(1).text(CameraColumn::kUpdate), "30 %");
}

TEST_F(OrchestrationFixture, RefusalsBeforeAnythingIsSent) {
    EXPECT_FALSE(update.StartUpdate({}, firmwarePath));
    EXPECT_TRUE(prompts.asked.empty()) << "no selection: no question";

    prompts.confirmUpdate = FakePrompts::Confirming(false);
    EXPECT_FALSE(update.StartUpdate({0}, firmwarePath));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("update 1")});
    prompts.confirmUpdate = FakePrompts::Confirming(true);

    // Here the user has agreed, so the file's length is what refuses the update. An empty file
    // gives a message and starts nothing, unlike a missing one, which starts and then fails each
    // camera.
    EXPECT_FALSE(update.StartUpdate({0, 1}, WriteFile("empty.bin", 0)));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], QStringLiteral("The update file is empty."));

    EXPECT_EQ(locks.count(), 0) << "no control was disabled";
    EXPECT_FALSE(update.running());
    for (std::uint8_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(UpdateText(n), "Ready");
        EXPECT_EQ(sinks[n - 1]->connections(), 0);
    }
}

TEST_F(OrchestrationFixture, UnreadableFileFailsEveryCameraAtOnce) {
    ASSERT_TRUE(update.StartUpdate({0, 1, 2}, dir.filePath(QStringLiteral("missing.bin"))));
    for (std::uint8_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(UpdateText(n), "Fail");
        EXPECT_EQ(Tooltip(n), QStringLiteral("firmware file cannot be opened"));
        EXPECT_EQ(OutcomeOf(n), "failed: firmware file cannot be opened");
    }
    // Counted without a wait: no camera was rebooted, so there is none to search for and the
    // update finishes inside StartUpdate.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(update.running());
    ASSERT_EQ(locks.count(), 2);
    EXPECT_FALSE(locks.at(1).at(0).toBool()) << "enabled again straight away";
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(OrchestrationFixture, BusyProgressPortFailsEveryCameraWithOneMessage) {
    QUdpSocket occupant;
    // Takes the port before the update can. The update needs it to hear progress, so it must fail
    // before any upload begins, with one message for all three cameras.
    ASSERT_TRUE(occupant.bind(QHostAddress::AnyIPv4, kTestProgressPort));
    ASSERT_TRUE(update.StartUpdate({0, 1, 2}, firmwarePath));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Update Socket Binding Failed!")});
    for (std::uint8_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(UpdateText(n), "Fail");
        EXPECT_EQ(Tooltip(n), QStringLiteral("progress port unavailable"));
    }
    EXPECT_FALSE(update.running());
    EXPECT_EQ(update.activeUploads(), 0) << "no uploader was made that could still connect";
    EXPECT_EQ(sinks[0]->connections(), 0) << "no firmware sent that nobody could follow";
    EXPECT_TRUE(Requests().empty());
}

TEST_F(OrchestrationFixture, NoticeAndRebootOnlyOnceTheCameraHasTheWholeFile) {
    // Camera 1 says 100 as soon as the request head arrives and then takes the
    // body slowly: its notice and reboot must wait for the file.
    const quint16 port = sinks[0]->port();
    // The listed row already holds this port, so the sink gives it up and the fake camera listens
    // on the same one.
    sinks[0].reset();
    FakeCamera camera(CameraAddress(1), FakeCamera::Behaviour::kEarly100, port);
    ASSERT_TRUE(camera.listening());
    // 2 MiB read at 20 KiB every 10 ms takes about 103 reads, roughly a second, which keeps the
    // early 100 well apart from the real one.
    const QString file = WriteFile("big.bin", 2u << 20);
    struct Seen {
        int op;
        bool cameraHadTheFile;
        bool afterTheRealHundred;
    };
    std::vector<Seen> seen;
    // Packets are taken as they arrive so that the camera's state is noted at that moment.
    // Collecting them at the end would show the file complete for both requests.
    QSocketNotifier arrivals(static_cast<qintptr>(capture.fd()), QSocketNotifier::Read);
    QObject::connect(&arrivals, &QSocketNotifier::activated, [&] {
        for (const SearchPacket& p : capture.Take()) {
            // Leaves out requests that are not to this camera, such as the searches of the proof.
            if (p.macAddress()[5] == 1) {
                seen.push_back({p.op(), camera.stackHasWholeRequest(), camera.realHundredSent()});
            }
        }
    });
    ASSERT_TRUE(update.StartUpdate({0}, file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !update.running(); }, 20000));
    EXPECT_EQ(UpdateText(1), "Finish");
    // running() may turn false while the reboot request still waits in the capture's socket, so
    // the test waits for both entries before it counts them exactly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }));
    ASSERT_EQ(seen.size(), 2u) << "one notice and one reboot";
    EXPECT_EQ(seen[0].op, PKT_UPDATE_NOTICE);
    // True once the camera's TCP stack holds the whole request, even if part of it is unread; the
    // notice need not wait for the reading, whereas the reboot must also follow the real 100.
    EXPECT_TRUE(seen[0].cameraHadTheFile);
    EXPECT_EQ(seen[1].op, PKT_REBOOT);
    EXPECT_TRUE(seen[1].cameraHadTheFile);
    EXPECT_TRUE(seen[1].afterTheRealHundred);
    EXPECT_TRUE(camera.bodyRead());
}

TEST_F(OrchestrationFixture, SecondUpdateIsRefusedWhileOneRuns) {
    ASSERT_TRUE(update.StartUpdate({0}, firmwarePath));
    // Other cameras are chosen on purpose: the refusal comes from an update being under way, not
    // from the same camera being picked twice.
    EXPECT_FALSE(update.StartUpdate({1, 2}, firmwarePath));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("update 1")}) << "refused before asking";
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].toStdString(), kUpdateAlreadyRunning);
    ASSERT_TRUE(WaitForText(1, "Writing.."));
    SendProgress(CameraAddress(1), 100);
    ASSERT_TRUE(WaitForText(1, "Finish"));
    // Checked after camera 1 has finished, so it also shows that the refused update was not kept
    // to run later.
    EXPECT_EQ(UpdateText(2), "Ready");
    EXPECT_EQ(sinks[1]->connections(), 0);
}

TEST_F(OrchestrationFixture, ClosingAsksThenCancelsEveryUpload) {
    EXPECT_TRUE(update.RequestClose()) << "nothing runs: no question";
    EXPECT_TRUE(prompts.asked.empty());

    // 64 MiB is far more than the socket buffers hold, so the upload to a camera that never reads
    // is still running when the close is requested.
    const QString big = WriteFile("big.bin", 64u << 20);
    // A reference, so the sink made below takes the old one's place in the fixture, on the port
    // already listed for camera 3.
    auto& slowSink = sinks[2];
    const quint16 port = slowSink->port();
    slowSink.reset();
    slowSink = std::make_unique<UploadSink>(CameraAddress(3), port, UploadSink::Mode::kNeverRead);
    ASSERT_TRUE(slowSink->listening());
    ASSERT_TRUE(update.StartUpdate({0, 2}, big));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slowSink->connections() == 1; }));

    prompts.cancelUpdate = false;
    EXPECT_FALSE(update.RequestClose());
    EXPECT_TRUE(update.running());

    prompts.cancelUpdate = true;
    EXPECT_TRUE(update.RequestClose());
    // Two, because the first call in this test found nothing running and did not ask.
    EXPECT_EQ(prompts.asked.count(QStringLiteral("cancel update")), 2);
    EXPECT_FALSE(update.running());
    EXPECT_EQ(update.activeUploads(), 0);
    // Taken before events are processed again, so a report handled after the cancel would show as
    // a changed text.
    const std::string textAfterCancel = UpdateText(3);
    EXPECT_FALSE(locks.last().at(0).toBool());
    // A camera's late report: once it has reached the probe holding the
    // progress port, it can no longer reach the update.
    PortProbe probe(kTestProgressPort);
    ASSERT_TRUE(probe.bound()) << "the cancel let the progress port go";
    SendProgress(CameraAddress(1), 100);
    ASSERT_TRUE(test::WaitUntil([&] { return probe.hasDatagram(); }));
    EXPECT_EQ(UpdateText(3), textAfterCancel) << "no report after the cancel";
    EXPECT_NE(UpdateText(1), "Finish");
    // Cancelling must also close the connection to the camera that was reading normally; the sink
    // learns of that through the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sinks[0]->peerClosed(); }));
}

}  // namespace
}  // namespace velmora
