// The ONVIF login dialog, offscreen, driven by real keys and clicks.
#include <memory>

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/onvif_login_dlg.h"

namespace velmora {
namespace {

class OnvifLoginDialog : public testing::Test {
  protected:
    void Open(int count = 3) {
        dialog = std::make_unique<COnvifLoginDlg>(count, QStringLiteral("A4:6C:13:0A:BC:DE"));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    template <class Widget = QWidget>
    Widget* Find(QLatin1StringView name) {
        auto* widget = dialog->findChild<Widget*>(QString(name));
        EXPECT_NE(widget, nullptr) << name.data();
        return widget;
    }
    QPushButton* Ok() { return Find<QPushButton>(QLatin1StringView("applyButton")); }
    static QString Spoken(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }
    std::unique_ptr<COnvifLoginDlg> dialog;
};

TEST(OnvifLoginHeadingText, NamesTheCountAndTheFirstCamera) {
    EXPECT_EQ(OnvifLoginHeading(1, QStringLiteral("10.0.0.5")),
              QStringLiteral("1 camera needs a login: 10.0.0.5"));
    EXPECT_EQ(OnvifLoginHeading(3, QStringLiteral("A4:6C:13:0A:BC:DE")),
              QStringLiteral("3 cameras need a login: A4:6C:13:0A:BC:DE and 2 more"));
}

TEST_F(OnvifLoginDialog, HandsBackWhatWasTypedWithThePasswordNeverShown) {
    Open();
    auto* user = Find<QLineEdit>(kOnvifUserEditName);
    auto* password = Find<QLineEdit>(kOnvifPasswordEditName);
    auto* remember = Find<QCheckBox>(kOnvifRememberName);
    ASSERT_TRUE(user && password && remember && Ok());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(remember->isChecked()) << "the keyring keeps a login only when asked";
    EXPECT_FALSE(Ok()->isEnabled()) << "OK before a user name";
    EXPECT_EQ(QApplication::focusWidget(), user);

    QTest::keyClicks(user, QStringLiteral("operator"));
    EXPECT_TRUE(Ok()->isEnabled());
    QTest::keyClick(user, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), password);
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    EXPECT_EQ(password->displayText().contains(QStringLiteral("s3cret")), false);
    QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(8, remember->height() / 2));
    QTest::mouseClick(Ok(), Qt::LeftButton);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->user(), QStringLiteral("operator"));
    EXPECT_EQ(dialog->password(), QStringLiteral("s3cret"));
    EXPECT_TRUE(dialog->remember());
}

TEST_F(OnvifLoginDialog, EachControlSaysWhatItHolds) {
    Open();
    const struct {
        QLatin1StringView object;
        const char* spoken;
    } cases[] = {
        {kOnvifUserEditName, "ONVIF user"},
        {kOnvifPasswordEditName, "ONVIF password"},
        {kOnvifRememberName, "Remember in the keyring"},
        {QLatin1StringView("applyButton"), "OK"},
        {QLatin1StringView("cancelButton"), "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(Spoken(Find(c.object)), QString::fromLatin1(c.spoken));
    }
    EXPECT_EQ(Spoken(dialog.get()), QStringLiteral("ONVIF login"));
    auto* userLabel = Find<QLabel>(QLatin1StringView("onvifUserLabel"));
    ASSERT_TRUE(userLabel);
    EXPECT_EQ(userLabel->buddy(), Find(kOnvifUserEditName));
}

TEST_F(OnvifLoginDialog, CancelAndEscapeGiveNothingBack) {
    Open(1);
    QTest::keyClicks(Find<QLineEdit>(kOnvifUserEditName), QStringLiteral("admin"));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Escape does nothing, as in every dialog";
    QTest::mouseClick(Find<QPushButton>(QLatin1StringView("cancelButton")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace velmora
