// The firmware update as the window runs it: the confirmation in dialog 203,
// the locked controls, the progress in the UPDATE column, a second UPDATE and
// closing while the uploads run. The cameras' HTTP sides are local sinks and
// their write progress is sent by the test.
#include <fstream>

#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include "app/message_box_prompter.h"
#include "app/window_commands.h"
#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"
#include "update/update_messages.h"
#include "upload_fixtures.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

QHostAddress CameraAddress(std::uint8_t n) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + n));
}

// Sends requests and uploads: only inside a private network.
class UpdateWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        VELMORA_SKIP_UNLESS_ISOLATED();
        // Nothing ends an upload on its own while a test looks at it.
        updateSettings.timeouts.progress = std::chrono::minutes(5);
        for (std::uint8_t n = 1; n <= 2; ++n) {
            sinks.push_back(std::make_unique<UploadSink>(CameraAddress(n)));
            ASSERT_TRUE(sinks.back()->listening());
        }
        const QString path = dir.filePath(QStringLiteral("fw.bin"));
        std::ofstream(path.toStdString(), std::ios::binary) << std::string(200000, 'x');
        prompter.fileToPick = path;

        // The real dialog 203, where the operator checks the count and says "Yes".
        prompter.confirmUpdate = [this](int count) {
            OperateNextDialog([this](QWidget& dialog) {
                shownCount =
                    dialog.findChild<QLineEdit*>(QStringLiteral("selectedCountEdit"))->text();
                ClickChild(dialog, "applyButton");
            });
            return real.ConfirmUpdate(count);
        };
        Open();
        real.setWindow(window.get());
    }

    SearchPacket Answer(std::uint8_t n) const {
        SearchPacket p = Camera(n);
        const QHostAddress address = CameraAddress(n);
        const quint32 ip = address.toIPv4Address();
        p.setAddress(Ipv4Field::kIpAddress,
                     {static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                      static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)});
        p.setHttpPort(sinks[n - 1]->port());
        return p;
    }

    // Both cameras listed and selected, the file picked, UPDATE clicked, "Yes".
    void StartUpdateOfBoth() {
        window->model().OnPacketsReceived({Answer(1), Answer(2)});
        window->EnableCommandButtons(true);
        Table()->selectAll();
        Click("browseButton");
        Click("updateButton");
    }

    bool WaitForColumn(const QStringList& texts) {
        return QTest::qWaitFor([&] { return Column(11) == texts; }, 10000);
    }

    void ExpectLocked(bool locked) {
        for (const ControlId id : kUpdateLockedControls) {
            EXPECT_EQ(window->controls().button(id)->isEnabled(), !locked) << id;
        }
        EXPECT_TRUE(Button("startButton")->isEnabled());
        EXPECT_TRUE(Find("firmwarePathEdit")->isEnabled());
        EXPECT_TRUE(Table()->isEnabled());
    }

    std::vector<std::unique_ptr<UploadSink>> sinks;
    QTemporaryDir dir;
    MessageBoxPrompter real;
    QString shownCount;
};

TEST_F(UpdateWindowTest, ConfirmedUpdateLocksTheControlsUntilTheLastCameraEnds) {
    StartUpdateOfBoth();
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("update 2")});
    EXPECT_EQ(shownCount, QStringLiteral("2"));
    ASSERT_TRUE(window->UpdateRunning());
    ExpectLocked(true);

    const QString writing = QStringLiteral("Writing..");
    ASSERT_TRUE(WaitForColumn({writing, writing})) << Column(11).join(u',').toStdString();
    EXPECT_EQ(sinks[0]->connections(), 1);
    EXPECT_EQ(sinks[1]->connections(), 1);

    // No menu while the update runs, whatever is selected.
    RightClick(QPoint(Table()->columnViewportPosition(3) + 5, 5));
    EXPECT_TRUE(prompter.menus.empty());

    SendProgress(CameraAddress(2), 40, kUiProgressPort);
    SendProgress(CameraAddress(2), 100, kUiProgressPort);
    ASSERT_TRUE(WaitForColumn({writing, QStringLiteral("Finish")}));
    ExpectLocked(true);

    SendProgress(CameraAddress(1), 100, kUiProgressPort);
    ASSERT_TRUE(WaitForColumn({QStringLiteral("Finish"), QStringLiteral("Finish")}));
    EXPECT_FALSE(window->UpdateRunning());
    ExpectLocked(false);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
}

TEST_F(UpdateWindowTest, DecliningChangesNothing) {
    prompter.confirmUpdate = [this](int count) {
        OperateNextDialog([](QWidget& dialog) { ClickChild(dialog, "cancelButton"); });
        return real.ConfirmUpdate(count);
    };
    StartUpdateOfBoth();
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("update 2")});
    EXPECT_FALSE(window->UpdateRunning());
    ExpectLocked(false);
    EXPECT_EQ(Column(11), (QStringList{QStringLiteral("Ready"), QStringLiteral("Ready")}));
    // A connection of our own to each camera queues behind any the window made
    // before it: once both are accepted, an upload's connection would be too.
    std::vector<std::unique_ptr<QTcpSocket>> probes;
    for (std::uint8_t n = 1; n <= 2; ++n) {
        probes.push_back(std::make_unique<QTcpSocket>());
        probes.back()->connectToHost(CameraAddress(n), sinks[n - 1]->port());
    }
    ASSERT_TRUE(
        WaitUntil([this] { return sinks[0]->connections() >= 1 && sinks[1]->connections() >= 1; }));
    EXPECT_EQ(sinks[0]->connections() + sinks[1]->connections(), 2) << "the probes' alone";
}

TEST_F(UpdateWindowTest, SecondUpdateIsRefusedAndClosingAsksBeforeCancelling) {
    StartUpdateOfBoth();
    ASSERT_TRUE(window->UpdateRunning());

    // A search during the update gives UPDATE back; the cameras answer again.
    Click("startButton");
    window->searchCycle().OnSearchTimer();
    window->model().OnPacketsReceived({Answer(1), Answer(2)});
    Click("startButton");
    window->searchCycle().OnStopTimer();
    ASSERT_TRUE(Button("updateButton")->isEnabled());
    Table()->selectAll();
    Click("updateButton");
    EXPECT_EQ(prompter.messages, QStringList{QString::fromLatin1(
                                     kUpdateAlreadyRunning.data(),
                                     static_cast<qsizetype>(kUpdateAlreadyRunning.size()))});
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("update 2")}) << "no second question";
    EXPECT_TRUE(window->UpdateRunning());

    prompter.cancelUpdate = false;
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the operator kept the update";
    EXPECT_TRUE(window->UpdateRunning());
    EXPECT_EQ(window->firmwareUpdate().activeUploads(), 2);

    prompter.cancelUpdate = true;
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->UpdateRunning());
    EXPECT_EQ(window->firmwareUpdate().activeUploads(), 0);
    EXPECT_EQ(prompter.asked.count(QStringLiteral("cancel update")), 2);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return sinks[0]->peerClosed() && sinks[1]->peerClosed(); }, 5000))
        << "every upload's connection was closed";
    // A camera's late report reaches nobody: once it has reached the probe
    // holding the progress port, it can no longer reach the window.
    PortProbe probe(kUiProgressPort);
    ASSERT_TRUE(probe.bound()) << "the cancel let the progress port go";
    SendProgress(CameraAddress(1), 100, kUiProgressPort);
    ASSERT_TRUE(WaitUntil([&] { return probe.hasDatagram(); }));
    EXPECT_NE(Column(11).value(0), QStringLiteral("Finish"));
}

TEST(CloseDuringUpdateQuestion, NamesWhatClosingCutsAndDefaultsToNo) {
    // The operator must learn that cut uploads are lost and that cameras that
    // already have their file are not rebooted into it.
    MessageBoxPrompter real;
    QString shown;
    bool noIsDefault = false;
    OperateNextDialog([&](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(real.ConfirmCancelUpdate());
    EXPECT_EQ(shown.toStdString(), kCancelUpdateQuestion);
    EXPECT_TRUE(shown.contains(QStringLiteral("uploads still in flight")));
    EXPECT_TRUE(shown.contains(QStringLiteral("reboot by hand")));
    EXPECT_TRUE(noIsDefault);
}

}  // namespace
}  // namespace velmora::test
