// EXPORT and PLAN as the window wires them: the list saved as a plan, a plan
// read and checked into the plan dialog, and an applied plan's rounds stepped
// by hand, then verified by the search that follows.
#include <QFile>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/main_window_layout.h"
#include "app/plan_buttons_layout.h"
#include "e2e_support.h"
#include "plan/plan_dlg.h"
#include "plan/plan_export.h"
#include "plan/plan_file.h"
#include "ui/status_line.h"
#include "upload_fixtures.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

QStringList ColumnOf(const QTableWidget& table, PlanDialogColumn column) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* item = table.item(row, static_cast<int>(column));
        texts << (item != nullptr ? item->text() : QString());
    }
    return texts;
}

QStringList Issues(const QWidget& dialog) {
    QStringList texts;
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("issueList"));
    for (int row = 0; list != nullptr && row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

// Sends requests: only inside a private network.
class PlanWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        if (const auto problem = e2e::NetworkIsolationProblem()) {
            GTEST_SKIP() << "not isolated from the network: " << *problem;
        }
        ASSERT_TRUE(files.isValid());
        // Whatever a change command journals stays in this test's directory.
        qputenv("XDG_STATE_HOME", files.path().toLocal8Bit());
        // The real dialog, kept open without its own event loop so the test
        // can read it while the window goes on.
        prompter.showPlan = [this](PlanSession& session) {
            dialog = std::make_unique<CPlanDlg>(session);
            dialog->show();
        };
    }

    // PLAN, and the probe of the plan's new addresses that comes before its dialog.
    void OpenPlan() {
        Click("planButton");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->plans().checkingAddresses(); }));
    }

    // Lists the cameras as the end of a search does.
    void List(const std::vector<SearchPacket>& cameras) {
        window->model().OnPacketsReceived(std::vector<SearchPacket>(cameras));
        window->EnableCommandButtons(true);
    }

    QString WritePlan(const char* name, const QByteArray& text) {
        const QString path = files.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Waits until `count` requests have come in, and hands them over; the
    // acknowledgements of the table's intake are not the plan's.
    std::vector<SearchPacket> TakeRequests(std::size_t count) {
        std::vector<SearchPacket> taken;
        // The caller checks how many came.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (SearchPacket& p : capture.Take()) {
                    if (p.op() != PKT_ACK) {
                        taken.push_back(std::move(p));
                    }
                }
                return taken.size() >= count;
            },
            5000));
        return taken;
    }

    QTableWidget* PlanTable() const {
        return dialog ? dialog->findChild<QTableWidget*>(QStringLiteral("planTable")) : nullptr;
    }
    QPushButton* Apply() const {
        return dialog ? dialog->findChild<QPushButton*>(QStringLiteral("applyButton")) : nullptr;
    }

    QTemporaryDir files;
    MulticastCapture capture{kUiRequestPort};
    std::unique_ptr<CPlanDlg> dialog;
};

TEST_F(PlanWindowTest, ButtonsSitRightOfThePathAndWaitForASearch) {
    Open();
    const QRect path = Find<QLineEdit>("firmwarePathEdit")->geometry();
    const QRect start = Button("startButton")->geometry();
    for (const char* name : {"exportButton", "planButton"}) {
        const QRect button = Button(name)->geometry();
        EXPECT_EQ(button.top(), path.top()) << name;
        EXPECT_EQ(button.height(), start.height()) << name;
        EXPECT_GT(button.left(), path.right()) << name;
        for (const ControlPlacement& placement : kMainWindowLayout) {
            const QRect specified(placement.rect.left, placement.rect.top, placement.rect.width,
                                  placement.rect.height);
            EXPECT_FALSE(button.intersects(specified)) << name << " over " << placement.id;
        }
        EXPECT_FALSE(Button(name)->isEnabled()) << name << " before any search";
    }
    EXPECT_FALSE(Button("exportButton")->geometry().intersects(Button("planButton")->geometry()));

    List({Camera(1)});
    EXPECT_TRUE(Button("exportButton")->isEnabled());
    EXPECT_TRUE(Button("planButton")->isEnabled());
    window->EnableCommandButtons(false);
    EXPECT_FALSE(Button("planButton")->isEnabled());
}

TEST_F(PlanWindowTest, TheTableTintsRowsOutsideThisPcsSubnets) {
    Open();
    SearchPacket local = Camera(2);
    local.setAddress(Ipv4Field::kIpAddress, {127, 0, 0, 1});
    List({Camera(1), local});
    const QAbstractItemModel& model = window->model();
    // The window gave its model the loopback subnet it sends from.
    const QString outside = model.index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(outside.startsWith(QStringLiteral("Outside this PC's subnets: 127.")))
        << outside.toStdString();
    EXPECT_TRUE(model.index(1, 0).data(Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(PlanWindowTest, ExportWritesTheListAsAPlanThatChangesNothing) {
    Open();
    SearchPacket dhcp = Camera(3);
    dhcp.setModeFlag(MODE_DHCP, true);
    const std::vector<SearchPacket> cameras = {Camera(1), Camera(2), dhcp};
    List(cameras);
    prompter.planToSave = files.filePath(QStringLiteral("site.csv"));
    Click("exportButton");
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();

    const PlanReadResult read = ReadPlanFile(prompter.planToSave.toStdString());
    ASSERT_FALSE(read.failure) << read.failure->text;
    ASSERT_EQ(read.plan.rows.size(), 3u);
    EXPECT_EQ(read.plan.rows[0].field(PlanField::kIp), "192.168.0.1");
    EXPECT_EQ(read.plan.rows[2].field(PlanField::kDhcp), "on");
    const PlanCheck check = CheckPlan(read.plan, cameras, {});
    EXPECT_FALSE(check.hasErrors());
    for (const PlannedCamera& camera : check.cameras) {
        EXPECT_EQ(camera.status, PlanStatus::kSame) << camera.line;
    }

    // A place that cannot be written is said, and nothing is left there.
    prompter.planToSave = files.filePath(QStringLiteral("no-such-folder/site.csv"));
    Click("exportButton");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot write the plan")));
    EXPECT_FALSE(QFile::exists(prompter.planToSave));
}

TEST_F(PlanWindowTest, PlanWithAnErrorListsItsLineAndCannotBeApplied) {
    Open();
    List({Camera(1), Camera(2)});
    prompter.planToOpen = WritePlan("bad.csv",
                                    "mac,label,ip\n"
                                    "02:00:00:00:00:01,Gate,192.168.0.50\n"
                                    "02:00:00:00:00:02,Yard,300.1.1.1\n");
    OpenPlan();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Apply()->isEnabled());
    const QStringList issues = Issues(*dialog);
    ASSERT_FALSE(issues.isEmpty());
    EXPECT_TRUE(issues[0].startsWith(QStringLiteral("error: line 3:"))) << issues[0].toStdString();
    EXPECT_EQ(ColumnOf(*PlanTable(), PlanDialogColumn::kLabel),
              (QStringList{QStringLiteral("Gate"), QStringLiteral("Yard")}));

    // Applying anyway sends nothing and keeps the window's buttons.
    EXPECT_FALSE(window->plans().session()->Apply());
    EXPECT_TRUE(TakeRequests(0).empty());
    EXPECT_TRUE(Button("ipChangeButton")->isEnabled());

    // A file that is no plan is said with its line, and no dialog opens.
    dialog.reset();
    prompter.asked.clear();
    prompter.planToOpen = WritePlan("quoted.csv", "mac,ip\n\"02:00:00:00:00:01,1.2.3.4\n");
    OpenPlan();
    EXPECT_TRUE(prompter.asked.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("line 2")))
        << prompter.messages[0].toStdString();
}

TEST_F(PlanWindowTest, AJunkPlanListsTheFirstErrorsAndCountsTheRest) {
    Open();
    List({Camera(1)});
    QByteArray plan = "mac\n";
    for (int k = 0; k < 150; ++k) {
        plan += "junk" + QByteArray::number(k) + "\n";
    }
    prompter.planToOpen = WritePlan("junk.csv", plan);
    OpenPlan();
    ASSERT_NE(dialog, nullptr);
    const QStringList issues = Issues(*dialog);
    QStringList errors;
    for (const QString& issue : issues) {
        if (issue.startsWith(QStringLiteral("error: "))) {
            errors << issue;
        }
    }
    ASSERT_EQ(errors.size(), 101) << issues.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("error: line 2:")));
    EXPECT_EQ(errors[100], QStringLiteral("error: and 50 more"));
    EXPECT_FALSE(Apply()->isEnabled());
}

TEST_F(PlanWindowTest, TheDialogOpensOnceThePlansNewAddressesAreProbed) {
    Open();
    List({Camera(1)});
    prompter.planToOpen = WritePlan("site.csv", "mac,ip\n02:00:00:00:00:01,192.168.0.101\n");
    Click("planButton");
    // The probe runs off the window's thread: the window shows why it waits.
    EXPECT_TRUE(window->plans().checkingAddresses());
    EXPECT_EQ(dialog, nullptr);
    EXPECT_FALSE(Button("planButton")->isEnabled());
    EXPECT_FALSE(Button("exportButton")->isEnabled());
    EXPECT_TRUE(window->findChild<StatusLine*>()->message().startsWith(
        QStringLiteral("Checking that no other device answers")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog != nullptr; }));
    EXPECT_TRUE(Button("planButton")->isEnabled());
    EXPECT_TRUE(window->findChild<StatusLine*>()->message().isEmpty());
}

TEST_F(PlanWindowTest, ApplySendsFiveRoundsThenVerifiesWithTheNextSearch) {
    Open();
    SearchPacket yard = Camera(2);
    List({Camera(1), yard});
    prompter.planToOpen = WritePlan("site.csv",
                                    "mac,label,ip\n"
                                    "02:00:00:00:00:01,Gate,192.168.0.101\n"
                                    "02:00:00:00:00:02,Yard,192.168.0.2\n"
                                    "02:00:00:00:00:09,Gone,192.168.0.109\n");
    OpenPlan();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(
        ColumnOf(*PlanTable(), PlanDialogColumn::kStatus),
        (QStringList{QStringLiteral("change"), QStringLiteral("same"), QStringLiteral("missing")}));
    EXPECT_EQ(ColumnOf(*PlanTable(), PlanDialogColumn::kChanges)[0],
              QStringLiteral("ip 192.168.0.1 -> 192.168.0.101"));
    ASSERT_TRUE(Apply()->isEnabled());
    QTest::mouseClick(Apply(), Qt::LeftButton);

    // Locked while it goes: nothing else may send in between.
    EXPECT_FALSE(Apply()->isEnabled());
    EXPECT_FALSE(Button("startButton")->isEnabled());
    EXPECT_FALSE(Button("planButton")->isEnabled());
    EXPECT_FALSE(Button("ipChangeButton")->isEnabled());

    PlanSession* session = window->plans().session();
    ASSERT_NE(session, nullptr);
    for (int round = 1; round <= 5; ++round) {
        session->rounds().OnTick();
        const std::vector<SearchPacket> sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u) << "round " << round;
        EXPECT_EQ(sent[0].op(), PKT_IP_CHANGE);
        EXPECT_EQ(sent[0].macAddress()[5], 1);
        EXPECT_EQ(sent[0].newIpAddress(), (Ipv4Address{192, 168, 0, 101}));
    }

    // One interval after the last round the search that verifies starts.
    session->rounds().OnTick();
    EXPECT_TRUE(TakeRequests(0).empty()) << "five rounds and no more";
    EXPECT_EQ(Button("startButton")->text(), QStringLiteral("STOP"));
    EXPECT_EQ(session->state(), PlanSession::State::kSearching);
    SearchPacket gate = Camera(1);
    gate.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 101});
    window->model().OnPacketsReceived({gate, yard});
    for (int tick = 0; tick < timing.requests; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    window->searchCycle().OnStopTimer();

    ASSERT_EQ(session->state(), PlanSession::State::kDone);
    EXPECT_EQ(
        ColumnOf(*PlanTable(), PlanDialogColumn::kStatus),
        (QStringList{QStringLiteral("verified: as asked"), QStringLiteral("verified: as asked"),
                     QStringLiteral("missing: no answer after the request")}));
    EXPECT_TRUE(Button("planButton")->isEnabled());
    EXPECT_TRUE(Button("ipChangeButton")->isEnabled());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
}

TEST_F(PlanWindowTest, ACameraThatKeptItsAddressIsNotVerified) {
    Open();
    List({Camera(1)});
    prompter.planToOpen = WritePlan("site.csv", "mac,ip\n02:00:00:00:00:01,192.168.0.101\n");
    OpenPlan();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(Apply(), Qt::LeftButton);
    PlanSession* session = window->plans().session();
    for (int round = 0; round < 6; ++round) {
        session->rounds().OnTick();
    }
    window->model().OnPacketsReceived({Camera(1)});
    for (int tick = 0; tick < timing.requests; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    window->searchCycle().OnStopTimer();
    const QString status = ColumnOf(*PlanTable(), PlanDialogColumn::kStatus)[0];
    EXPECT_TRUE(status.startsWith(QStringLiteral("not verified: ")) &&
                status.contains(QStringLiteral("192.168.0.101")))
        << status.toStdString();
}

}  // namespace
}  // namespace velmora::test
