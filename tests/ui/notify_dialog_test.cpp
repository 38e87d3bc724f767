// Dialog 203, the update confirmation, on its own, offscreen.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "update/notify_dlg.h"

namespace velmora {
namespace {

template <class Widget = QWidget>
Widget* Find(const QWidget& dialog, const char* name) {
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

struct Placement {
    const char* name;
    const char* text;
    QRect rect;  // dialog units turned into pixels
};

TEST(NotifyDialog, ShowsTheQuestionAndTheCountAtTheirPlaces) {
    CNotifyDlg dialog(3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(233, 76));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    const Placement placements[] = {
        {"applyButton", "Yes", {38, 47, 75, 23}},
        {"cancelButton", "No", {119, 47, 75, 23}},
        {"questionLabel", "Do you want run update?", {53, 28, 159, 13}},
        {"selectedCamerasLabel", "Selected Cameras :", {101, 3, 99, 23}},
        {"selectedCountEdit", "3", {203, 3, 26, 23}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        QWidget* control = Find(dialog, p.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), p.rect);
        QString text;
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            text = edit->text();
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_EQ(edit->alignment(), Qt::AlignCenter);
        }
        EXPECT_EQ(text, QString::fromLatin1(p.text));
    }
    EXPECT_TRUE(Find<QPushButton>(dialog, "applyButton")->isDefault());
}

// The look, the picture and the keys are those of every dialog (DialogLook).
TEST(NotifyDialog, YesAcceptsNoDeclines) {
    const struct {
        const char* button;
        int result;
    } cases[] = {{"applyButton", QDialog::Accepted}, {"cancelButton", QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CNotifyDlg dialog(1);
        QTimer::singleShot(0, &dialog,
                           [&] { QTest::mouseClick(Find(dialog, c.button), Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), c.result);
    }
}

}  // namespace
}  // namespace velmora
