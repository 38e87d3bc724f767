// The IP change and DHCP / Auto IP dialogs, offscreen, driven by real clicks and keys.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "commands/ip_change_dlg.h"
#include "commands/select_dlg.h"
#include "tests/support/sample_answer.h"
#include "ui/dialog_units.h"

namespace velmora {
namespace {

// The record the dialogs open with. Each address differs from the others, so a field filled from
// the wrong one shows up. The new IP address is left unset, which lets a test see that Apply wrote
// it.
SearchPacket CameraRecord() {
    return test::SampleAnswer({0x02, 0, 0, 0, 0, 1})
        .tag(7)
        .ip({192, 168, 0, 20})
        .gateway({192, 168, 0, 1})
        .netMask({255, 255, 255, 0})
        .dns1({168, 126, 63, 1})
        .dns2({8, 8, 8, 8});
}

// Looks a child up by object name and by class; with the default class any widget of that name
// matches. A missing name is reported and null is returned, so callers that use the result at once
// need a name that exists.
template <class Widget = QWidget>
Widget* Find(const QWidget& dialog, const char* name) {
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString Text(const QWidget& dialog, const char* name) {
    return Find<QLineEdit>(dialog, name)->text();
}

// Empties the field and types the text key by key, so that the field's input filter judges each
// character as it would an operator's. Setting the text directly would go round the filter. An
// empty text just leaves the field cleared.
void Retype(const QWidget& dialog, const char* name, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(dialog, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// The fields that depend on the number of cameras: the tests expect them visible for one camera
// and hidden for several.
constexpr const char* kHiddenWithSeveral[] = {"netMaskLabel", "dns1Label", "dns2Label",
                                              "netMaskEdit",  "dns1Edit",  "dns2Edit"};

class IpChangeDialog : public testing::Test {
  protected:
    void Open(int count) {
        dialog = std::make_unique<CIpChangeDlg>(count, CameraRecord());
        dialog->show();
        // Geometry, visibility and clicks mean something only once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    QComboBox* Mode() const { return Find<QComboBox>(*dialog, "modeCombo"); }
    void Click(const char* name) { QTest::mouseClick(Find(*dialog, name), Qt::LeftButton); }

    std::unique_ptr<CIpChangeDlg> dialog;
};

TEST_F(IpChangeDialog, OneCameraEditsTheWholeSetup) {
    Open(1);
    EXPECT_EQ(Text(*dialog, "selectedCountEdit"), QStringLiteral("1"));
    EXPECT_FALSE(Find(*dialog, "selectedCountEdit")->isEnabled());
    ASSERT_EQ(Mode()->count(), 1);
    EXPECT_EQ(Mode()->itemText(0), QStringLiteral("Set Just One Ip"));
    EXPECT_FALSE(Mode()->isEnabled());
    for (const char* name : kHiddenWithSeveral) {
        EXPECT_TRUE(Find(*dialog, name)->isVisible()) << name;
    }
    EXPECT_EQ(Find<QLabel>(*dialog, "gatewayLabel")->text(), QStringLiteral("Gatway :"));
    EXPECT_EQ(Text(*dialog, "ipAddressEdit"), QStringLiteral("192.168.0.20"));
    EXPECT_EQ(Text(*dialog, "gatewayEdit"), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(Text(*dialog, "netMaskEdit"), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(Text(*dialog, "dns1Edit"), QStringLiteral("168.126.63.1"));
    EXPECT_EQ(Text(*dialog, "dns2Edit"), QStringLiteral("8.8.8.8"));

    Retype(*dialog, "ipAddressEdit", "10.1.2.3");
    Retype(*dialog, "gatewayEdit", "10.1.2.1");
    Retype(*dialog, "netMaskEdit", "255.255.0.0");
    Retype(*dialog, "dns1Edit", "10.1.0.53");
    Retype(*dialog, "dns2Edit", "");  // an empty field reads as 0.0.0.0
    Click("applyButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->continuous());
    // The typed address goes into the new-address field, while gateway, mask and DNS servers
    // replace the old values in place. Comparing whole records also catches a change to a field
    // that the dialog should leave alone, such as the tag.
    SearchPacket expected = CameraRecord();
    expected.setAddress(Ipv4Field::kNewIpAddress, {10, 1, 2, 3});
    expected.setAddress(Ipv4Field::kGateway, {10, 1, 2, 1});
    expected.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
    expected.setAddress(Ipv4Field::kDns1, {10, 1, 0, 53});
    expected.setAddress(Ipv4Field::kDns2, {0, 0, 0, 0});
    EXPECT_EQ(dialog->record(), expected) << "ipAddress still names the camera";
}

TEST_F(IpChangeDialog, SeveralCamerasShowOnlyAddressAndGateway) {
    Open(3);
    EXPECT_EQ(Text(*dialog, "selectedCountEdit"), QStringLiteral("3"));
    EXPECT_EQ(dialog->frameGeometry().height(), CIpChangeDlg::kSeveralCamerasHeight);
    for (const char* name : kHiddenWithSeveral) {
        EXPECT_FALSE(Find(*dialog, name)->isVisible()) << name;
    }
    for (const char* name : {"selectedCountEdit", "modeCombo", "ipAddressEdit", "gatewayEdit",
                             "applyButton", "cancelButton"}) {
        EXPECT_TRUE(Find(*dialog, name)->isVisible()) << name;
    }
    ASSERT_EQ(Mode()->count(), 2);
    EXPECT_EQ(Mode()->itemText(0), QStringLiteral("Continuous"));
    EXPECT_EQ(Mode()->itemText(1), QStringLiteral("Static"));
    EXPECT_EQ(Mode()->currentIndex(), 0);
    EXPECT_TRUE(Mode()->isEnabled());
    EXPECT_TRUE(dialog->continuous());

    // The buttons sit at the bottom, 2 pixels either side of the centre of the
    // template's width; the preview's column lies right of it.
    const QRect client = dialog->rect();
    const int centre = DluX(161) / 2;
    const QRect apply = Find(*dialog, "applyButton")->geometry();
    const QRect cancel = Find(*dialog, "cancelButton")->geometry();
    EXPECT_EQ(apply.bottom() + 1, client.height() - 10);
    EXPECT_EQ(cancel.bottom() + 1, client.height() - 10);
    EXPECT_EQ(apply.right() + 1, centre - 2);
    EXPECT_EQ(cancel.left(), centre + 2);
    EXPECT_EQ(apply.size(), cancel.size());
}

TEST_F(IpChangeDialog, StaticAndBackToContinuous) {
    Open(2);
    Mode()->setFocus();
    QTest::keyClick(Mode(), Qt::Key_Down);
    EXPECT_EQ(Mode()->currentText(), QStringLiteral("Static"));
    EXPECT_EQ(Text(*dialog, "ipAddressEdit"), QStringLiteral("192.168.0.150"));
    EXPECT_FALSE(dialog->continuous());
    QTest::keyClick(Mode(), Qt::Key_Up);
    EXPECT_EQ(Text(*dialog, "ipAddressEdit"), QStringLiteral("192.168.0.20"));
    EXPECT_TRUE(dialog->continuous());

    // The mode is Continuous again at this point, so Static is chosen once more to have Apply read
    // that mode and its proposed address.
    QTest::keyClick(Mode(), Qt::Key_Down);
    Retype(*dialog, "gatewayEdit", "192.168.0.254");
    Click("applyButton");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->continuous());
    EXPECT_EQ(dialog->record().newIpAddress(), (Ipv4Address{192, 168, 0, 150}));
    EXPECT_EQ(dialog->record().gateway(), (Ipv4Address{192, 168, 0, 254}));
    // Hidden fields are read too: they still hold the first camera's values.
    EXPECT_EQ(dialog->record().netMask(), CameraRecord().netMask());
    EXPECT_EQ(dialog->record().dns2(), CameraRecord().dns2());
}

QString Preview(const QWidget& dialog) {
    return Find<QLabel>(dialog, "ipChangePreview")->text();
}

QString SeveralPreview(const char* addresses, const char* gateway) {
    return QString::fromLatin1(addresses) + QStringLiteral("\n\nAll 3 get the gateway ") +
           QString::fromLatin1(gateway) + QStringLiteral("; each keeps its own net mask and DNS.");
}

TEST_F(IpChangeDialog, PreviewFollowsTheFieldsAndTheMode) {
    Open(3);
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: 192.168.0.20 to 192.168.0.22", "192.168.0.1"));
    Retype(*dialog, "ipAddressEdit", "192.168.0.5");
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: 192.168.0.5 to 192.168.0.7", "192.168.0.1"));
    Retype(*dialog, "gatewayEdit", "192.168.0.254");
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: 192.168.0.5 to 192.168.0.7", "192.168.0.254"));
    Retype(*dialog, "ipAddressEdit", "192.168.0.");
    EXPECT_EQ(Preview(*dialog), QString()) << "no address yet, no preview";
    Retype(*dialog, "ipAddressEdit", "192.168.0.253");
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras from 192.168.0.253 reach an address no camera may have: "
                             "192.168.0.255 is the broadcast address of 192.168.0.0/24 (camera 3)",
                             "192.168.0.254"));
    // A long reason still fits the column.
    const QLabel* preview = Find<QLabel>(*dialog, "ipChangePreview");
    EXPECT_LE(preview->heightForWidth(preview->width()), preview->height());

    Mode()->setFocus();
    QTest::keyClick(Mode(), Qt::Key_Down);
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: all get 192.168.0.150", "192.168.0.254"));
    // Static again over the same text: only the mode changes.
    QTest::keyClick(Mode(), Qt::Key_Up);
    Retype(*dialog, "ipAddressEdit", "192.168.0.150");
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: 192.168.0.150 to 192.168.0.152", "192.168.0.254"));
    QTest::keyClick(Mode(), Qt::Key_Down);
    EXPECT_EQ(Preview(*dialog),
              SeveralPreview("3 cameras: all get 192.168.0.150", "192.168.0.254"));
}

TEST_F(IpChangeDialog, OneCameraIsJudgedByTheNetMaskTyped) {
    Open(1);
    EXPECT_EQ(Preview(*dialog),
              QStringLiteral("1 camera: 192.168.0.20\n\nIt gets the gateway, net mask and DNS "
                             "shown."));
    Retype(*dialog, "ipAddressEdit", "192.168.0.255");
    EXPECT_TRUE(Preview(*dialog).startsWith(
        QStringLiteral("1 camera would get an address no camera may have: 192.168.0.255 is the "
                       "broadcast address of 192.168.0.0/24")))
        << Preview(*dialog).toStdString();
    Retype(*dialog, "netMaskEdit", "255.255.0.0");
    EXPECT_TRUE(Preview(*dialog).startsWith(QStringLiteral("1 camera: 192.168.0.255\n")))
        << Preview(*dialog).toStdString();
}

TEST_F(IpChangeDialog, PreviewSitsBesideTheTemplatesControls) {
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        Open(count);
        EXPECT_EQ(dialog->width(), DluX(161) + DluX(CIpChangeDlg::kPreviewColumnUnits));
        const QWidget* preview = Find(*dialog, "ipChangePreview");
        ASSERT_TRUE(preview->isVisible());
        EXPECT_TRUE(dialog->rect().contains(preview->geometry()));
        EXPECT_GE(preview->x(), DluX(161));
        for (const QWidget* child : dialog->findChildren<QWidget*>()) {
            if (child != preview && child->isVisible() && child->parentWidget() == dialog.get()) {
                EXPECT_FALSE(child->geometry().intersects(preview->geometry()))
                    << child->objectName().toStdString();
            }
        }
        if (count == 1) {
            EXPECT_EQ(Find(*dialog, "applyButton")->geometry(), DluRect(50, 137, 30, 14));
            EXPECT_EQ(Find(*dialog, "cancelButton")->geometry(), DluRect(81, 137, 30, 14));
        }
    }
}

TEST_F(IpChangeDialog, AddressFieldTakesOnlyOctets) {
    Open(1);
    // The second zero would make 300, above the largest octet, and is refused; the rest is
    // accepted, which gives 30.1.2.3.
    Retype(*dialog, "ipAddressEdit", "300.1.2.3");
    EXPECT_EQ(Text(*dialog, "ipAddressEdit"), QStringLiteral("30.1.2.3"));
    // After four octets the next dot is refused, so the 5 joins the last octet and makes 45; the x
    // is refused as well.
    Retype(*dialog, "ipAddressEdit", "1.2.3.4.5x");
    EXPECT_EQ(Text(*dialog, "ipAddressEdit"), QStringLiteral("1.2.3.45"));
}

TEST_F(IpChangeDialog, EnterAndEscapeDoNothingCancelCloses) {
    Open(1);
    // By default a QDialog closes on Escape and may press a button on Enter, so a stray key while
    // typing an address could apply or drop the change. This dialog has to stay open for both.
    QTest::keyClick(Find(*dialog, "ipAddressEdit"), Qt::Key_Return);
    QTest::keyClick(Find(*dialog, "ipAddressEdit"), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    Click("cancelButton");
    EXPECT_FALSE(dialog->isVisible());
    // Rejected is also the value a dialog starts with, so it is the hidden window above that
    // proves the button closed it.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST(SelectDialog, LabelCountAndAnswer) {
    struct Case {
        SelectMode mode;
        const char* label;
        std::vector<const char*> clicks;
        bool answer;
    };
    // Off is preselected, so applying without a click answers false. After several clicks the last
    // one decides, and clicking a radio button that is already on leaves it on.
    for (const Case& c : {
             Case{SelectMode::kDhcp, "DHCP Mode :", {}, false},
             Case{SelectMode::kAutoIp, "Auto IP Mode :", {"onRadio"}, true},
             Case{SelectMode::kDhcp, "DHCP Mode :", {"onRadio", "offRadio"}, false},
             Case{SelectMode::kAutoIp, "Auto IP Mode :", {"offRadio", "onRadio", "onRadio"}, true},
         }) {
        CSelectDlg dialog(4, c.mode);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(Find<QLabel>(dialog, "modeLabel")->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(Find<QLabel>(dialog, "selectedCamerasLabel")->text(),
                  QStringLiteral("Selected Cameras :"));
        EXPECT_EQ(Text(dialog, "selectedCountEdit"), QStringLiteral("4"));
        EXPECT_TRUE(Find<QRadioButton>(dialog, "offRadio")->isChecked());
        for (const char* radio : c.clicks) {
            QTest::mouseClick(Find(dialog, radio), Qt::LeftButton);
        }
        QTest::mouseClick(Find(dialog, "applyButton"), Qt::LeftButton);
        // Apply accepts the dialog for Off as well as On, so a false answer is a choice and not a
        // cancel.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.answer(), c.answer) << c.clicks.size() << " clicks";
    }
}

}  // namespace
}  // namespace velmora
