// MORE as the window wires it: beside REPORT in its look, a drop-down of the
// window's further functions, and Details, by menu or Ctrl+I, showing the
// selected camera's fields, flags and last outcome in a text to copy.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUdpSocket>

#include "tests/support/network_isolation.h"
#include "ui/details_dlg.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class MoreWindowTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    void List(const std::vector<SearchPacket>& cameras) {
        window->model().OnPacketsReceived(std::vector<SearchPacket>(cameras));
        window->EnableCommandButtons(true);
    }
    void SelectRow(int row) {
        const QPoint at(Table()->columnViewportPosition(3) + 10,
                        Table()->rowViewportPosition(row) + 5);
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, at);
    }
    // The details dialog the window has open, or null.
    CDetailsDlg* OpenDetails() const {
        for (CDetailsDlg* dialog : window->findChildren<CDetailsDlg*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    void PressDetailsKey(QWidget* focus) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_I, Qt::ControlModifier);
    }
};

TEST_F(MoreWindowTest, SitsRightOfReportInItsLook) {
    Open();
    const QPushButton* more = Button("moreButton");
    const QPushButton* report = Button("reportButton");
    ASSERT_TRUE(more && report);
    EXPECT_EQ(more->text(), QStringLiteral("MORE"));
    EXPECT_EQ(more->geometry(), QRect(486, 40, 66, 25));
    EXPECT_EQ(more->geometry().top(), report->geometry().top());
    EXPECT_EQ(more->size(), report->size());
    EXPECT_GT(more->geometry().left(), report->geometry().right());
    EXPECT_EQ(more->font(), report->font());
    EXPECT_EQ(more->palette(), report->palette());
    EXPECT_FALSE(more->autoDefault());
    EXPECT_FALSE(more->accessibleName().isEmpty());
    for (const QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != more && other->isVisible() && !other->isWindow()) {
            EXPECT_FALSE(more->geometry().intersects(other->geometry()))
                << other->objectName().toStdString();
        }
    }
    // Its functions need no finished search.
    EXPECT_TRUE(more->isEnabled());
}

TEST_F(MoreWindowTest, ItsMenuDropsDownWithDetailsFirstAndItsShortcut) {
    Open();
    const QMenu* menu = window->more().menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Button("moreButton")->menu(), menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("moreMenu"));
    EXPECT_FALSE(menu->accessibleName().isEmpty());
    ASSERT_FALSE(menu->actions().isEmpty());
    const QAction* details = menu->actions().front();
    EXPECT_EQ(details->text(), QStringLiteral("Details..."));
    EXPECT_EQ(details->objectName(), QStringLiteral("detailsAction"));
    EXPECT_EQ(details->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));

    // A click drops it down under the button; choosing Details there runs it.
    QStringList shown;
    OperateNextDialog([&shown](QWidget& popup) {
        auto* open = qobject_cast<QMenu*>(&popup);
        ASSERT_NE(open, nullptr);
        for (const QAction* action : open->actions()) {
            shown << action->text();
        }
        open->actions().front()->trigger();
        open->close();
    });
    Click("moreButton");
    EXPECT_EQ(shown, QStringList{QStringLiteral("Details...")});
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Select a camera first.")});
}

TEST_F(MoreWindowTest, DetailsWithoutASelectedCameraAsksForOne) {
    Open();
    List({Camera(1)});
    for (QWidget* focus : {static_cast<QWidget*>(Table()), Find("findEdit")}) {
        prompter.messages.clear();
        PressDetailsKey(focus);
        EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Select a camera first.")})
            << focus->objectName().toStdString();
        EXPECT_EQ(OpenDetails(), nullptr);
    }
}

TEST_F(MoreWindowTest, DetailsShowsEveryFieldTheFlagsAndTheFullOutcome) {
    Open(true);
    // Camera 2 answers from camera 1's address: both raise same_ip.
    const SearchPacket twin =
        SampleAnswer({0x02, 0, 0, 0, 0, 2}).ip({192, 168, 0, 1}).httpPort(80).version("100");
    List({Camera(1), twin, Camera(3)});
    SelectRow(0);
    prompter.select = FakePrompts::Selecting(true);  // DHCP on
    Click("dhcpButton");
    for (int tick = 1; tick <= 6; ++tick) {
        window->commands().operation().OnTick();
    }
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kSearching);
    // Camera 1 answers unchanged, DHCP still off: not verified.
    QUdpSocket camera;
    for (const SearchPacket& packet : {Camera(1), twin, Camera(3)}) {
        camera.writeDatagram(reinterpret_cast<const char*>(packet.bytes().data()),
                             static_cast<qint64>(packet.bytes().size()),
                             QHostAddress(QHostAddress::LocalHost), kUiAnswerPort);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->model().rowCount() == 3; }, 5000));
    for (int tick = 0; tick < timing.requests; ++tick) {
        window->searchCycle().OnSearchTimer();
    }
    window->searchCycle().OnStopTimer();
    ASSERT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    const std::size_t row = window->model().cameras().FindByMac({0x02, 0, 0, 0, 0, 1});
    ASSERT_NE(window->model().rowMark(row), nullptr);
    const QString outcome = QString::fromStdString(window->model().rowMark(row)->text);
    ASSERT_TRUE(outcome.startsWith(QStringLiteral("not verified: "))) << outcome.toStdString();

    SelectRow(static_cast<int>(row));
    PressDetailsKey(Table());
    CDetailsDlg* dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("detailsDialog"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("detailsHeading"))->text(),
              QStringLiteral("Details of camera 02:00:00:00:00:01"));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(45, 45, 48));
    const QPlainTextEdit* text = dialog->text();
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    const QString shown = text->toPlainText();
    for (int section = 0; section < Table()->model()->columnCount(); ++section) {
        const QString line =
            Title(section) + QStringLiteral(": ") +
            window->model().index(static_cast<int>(row), section).data().toString();
        EXPECT_TRUE(shown.contains(line + QLatin1Char('\n'))) << line.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("MAC Address: 02:00:00:00:00:01\n")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("AUTO: "))) << "administrator mode's column";
    EXPECT_TRUE(shown.contains(QStringLiteral("\nsame_ip: Another listed camera")));
    // The window searches from 127.0.0.1 only.
    EXPECT_TRUE(shown.contains(QStringLiteral("\nother_subnet: Its IP address lies outside")));
    for (const char* flag : {"same_mac", "two_cards"}) {
        EXPECT_FALSE(shown.contains(QString::fromLatin1(flag))) << flag;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Last outcome:\n") + outcome + QLatin1Char('\n')))
        << shown.toStdString();
    for (const char* name : {"detailsHeading", "detailsText", "closeButton"}) {
        const auto* child = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(child, nullptr) << name;
        EXPECT_FALSE(child->accessibleName().isEmpty()) << name;
    }
    EXPECT_FALSE(dialog->accessibleName().isEmpty());

    // Enter and Escape keep the dialogs' rule; Close closes it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    ClickChild(*dialog, "closeButton");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace velmora::test
