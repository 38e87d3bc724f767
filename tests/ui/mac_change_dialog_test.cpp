// The MAC change dialog, offscreen, driven by real keys and clicks.
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include "mac/mac_change_dlg.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket CameraRecord(const MacAddress& mac) {
    return test::SampleAnswer(mac)
        .tag(0x01020304)
        .ip({192, 168, 0, 20})
        .newMac({0x11, 0x22, 0x33, 0x44, 0x55, 0x66})
        .httpPort(8080)
        .runTime(1234);
}

constexpr MacAddress kCameraMac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

class MacChangeDialog : public testing::Test {
  protected:
    void Open(const MacAddress& mac = kCameraMac) {
        original = CameraRecord(mac);
        dialog = std::make_unique<CMacChangeDlg>(1, original);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    template <class Widget = QWidget>
    Widget* Find(const char* name) const {
        auto* found = dialog->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    MacAddressEdit* Field() const { return Find<MacAddressEdit>("macAddressEdit"); }
    QString Shown() const { return Field()->displayText(); }
    void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
    // A check box without text takes clicks on its box only.
    void ClickGroupCheck() {
        QCheckBox* box = Find<QCheckBox>("macGroupCheck");
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    }
    // The record "Apply" should hand back: the original with only the new MAC.
    SearchPacket Expected(const MacAddress& newMac) const {
        SearchPacket expected = original;
        expected.setNewMacAddress(newMac);
        return expected;
    }
    void ExpectApplied(const MacAddress& newMac) {
        Click("applyButton");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->record().bytes(), Expected(newMac).bytes());
    }

    SearchPacket original;
    std::unique_ptr<CMacChangeDlg> dialog;
};

TEST_F(MacChangeDialog, OpensWithTheCameraAddressInUpperCase) {
    Open();
    EXPECT_EQ(Shown(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(Find<QLineEdit>("selectedCountEdit")->text(), QStringLiteral("1"));
    EXPECT_FALSE(Find<QLineEdit>("selectedCountEdit")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("macGroupCheck")->isChecked());
    EXPECT_FALSE(Find("extMacCheck")->isVisible());
    EXPECT_FALSE(Find("extMacLabel")->isVisible());
}

TEST_F(MacChangeDialog, AllZerosOrAllOnesOpenWithTheDefault) {
    for (const MacAddress& mac :
         {MacAddress{0, 0, 0, 0, 0, 0}, MacAddress{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}) {
        Open(mac);
        EXPECT_EQ(Shown(), QStringLiteral("A4:6C:13:DF:FF:FF"));
    }
}

TEST_F(MacChangeDialog, ApplyUntouchedWritesTheCameraAddressAndNothingElse) {
    Open();
    ExpectApplied(kCameraMac);
    EXPECT_EQ(dialog->record().macAddress(), kCameraMac);
}

TEST_F(MacChangeDialog, TypedDigitsInEitherCaseGiveTheSameBytes) {
    struct Case {
        const char* typed;
        const char* shown;
        MacAddress bytes;
    };
    for (const Case& c : {
             Case{"0a0b0c0d0e0f", "0A:0B:0C:0D:0E:0F", {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
             Case{"0A0B0C0D0E0F", "0A:0B:0C:0D:0E:0F", {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
             Case{"ffffffffffff", "FF:FF:FF:FF:FF:FF", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
             Case{"000000000000", "00:00:00:00:00:00", {0, 0, 0, 0, 0, 0}},
             // Overwrites from the start; the rest keeps the camera's digits.
             Case{"c0ffee", "C0:FF:EE:3C:4D:5E", {0xc0, 0xff, 0xee, 0x3c, 0x4d, 0x5e}},
         }) {
        SCOPED_TRACE(c.typed);
        Open();
        QTest::keyClick(Field(), Qt::Key_Home);
        QTest::keyClicks(Field(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Shown(), QString::fromLatin1(c.shown));
        ExpectApplied(c.bytes);
    }
}

TEST_F(MacChangeDialog, EmptiedPlacesCountAsZero) {
    Open();
    ClickGroupCheck();
    ClickGroupCheck();
    ASSERT_EQ(Shown(), QStringLiteral("3C:E9:07:28:2F:FF"));
    QTest::keyClick(Field(), Qt::Key_End);
    QTest::keyClick(Field(), Qt::Key_Backspace);
    QTest::keyClick(Field(), Qt::Key_Backspace);
    EXPECT_EQ(Shown(), QStringLiteral("3C:E9:07:28:2F:00"));
    ExpectApplied({0x3c, 0xe9, 0x07, 0x28, 0x2f, 0x00});
}

TEST_F(MacChangeDialog, SelectedAndDeletedDigitsBecomeZeros) {
    Open();
    Field()->selectAll();
    QTest::keyClick(Field(), Qt::Key_Delete);
    EXPECT_EQ(Shown(), QStringLiteral("00:00:00:00:00:00"));
    QTest::keyClick(Field(), Qt::Key_Home);
    QTest::keyClicks(Field(), QStringLiteral("a"));
    EXPECT_EQ(Shown(), QStringLiteral("A0:00:00:00:00:00"));
    ExpectApplied({0xa0, 0, 0, 0, 0, 0});
}

TEST_F(MacChangeDialog, RefusedCharactersBeepAndChangeNothing) {
    for (const char key : {'G', 'g', ' ', ':', 'x', '-'}) {
        SCOPED_TRACE(std::string(1, key));
        Open();
        // Inside the second pair, between two input places.
        Field()->setCursorPosition(4);
        QSignalSpy refused(Field(), &MacAddressEdit::refused);
        QTest::keyClick(Field(), key);
        EXPECT_EQ(refused.count(), 1);
        EXPECT_EQ(Shown(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        EXPECT_EQ(Field()->cursorPosition(), 4);
    }
}

TEST_F(MacChangeDialog, GroupCheckBoxAlternatesThePresets) {
    Open();
    QTest::keyClick(Field(), Qt::Key_Home);
    QTest::keyClicks(Field(), QStringLiteral("1234"));
    for (const char* expected :
         {"A4:6C:13:DF:FF:FF", "3C:E9:07:28:2F:FF", "A4:6C:13:DF:FF:FF", "3C:E9:07:28:2F:FF"}) {
        ClickGroupCheck();
        EXPECT_EQ(Shown(), QString::fromLatin1(expected));
    }
    // The preset can be edited like any other text.
    QTest::keyClick(Field(), Qt::Key_Home);
    QTest::keyClicks(Field(), QStringLiteral("00"));
    ExpectApplied({0x00, 0xe9, 0x07, 0x28, 0x2f, 0xff});
}

TEST_F(MacChangeDialog, CancelAfterEditingChangesNothing) {
    Open();
    QTest::keyClicks(Field(), QStringLiteral("abcdef"));
    ClickGroupCheck();
    Click("cancelButton");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->record().bytes(), original.bytes());
}

TEST_F(MacChangeDialog, EnterInTheFieldDoesNotApply) {
    Open();
    QTest::keyClicks(Field(), QStringLiteral("ab"));
    QTest::keyClick(Field(), Qt::Key_Return);
    QTest::keyClick(Field(), Qt::Key_Enter);
    QTest::keyClick(Field(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->record().bytes(), original.bytes());
}

TEST_F(MacChangeDialog, FieldHasTheFocusAndLeadsTheTabOrder) {
    Open();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    std::vector<QString> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("macAddressEdit"), QStringLiteral("applyButton"),
                                    QStringLiteral("cancelButton"), QStringLiteral("macGroupCheck"),
                                    QStringLiteral("macAddressEdit")}));
}

TEST_F(MacChangeDialog, AddressFitsItsField) {
    Open();
    ClickGroupCheck();  // the widest text: A, C, D, F
    const MacAddressEdit& field = *Field();
    const QRect inked = field.fontMetrics().tightBoundingRect(field.displayText());
    EXPECT_LE(inked.width(), field.contentsRect().width() - 4);
    EXPECT_LE(inked.height(), field.contentsRect().height() - 4);
}

}  // namespace
}  // namespace velmora
