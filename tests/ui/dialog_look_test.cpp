// The look and the mouse handling every secondary dialog shares, offscreen.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "commands/ip_change_dlg.h"
#include "commands/select_dlg.h"
#include "mac/mac_change_dlg.h"
#include "tests/support/sample_answer.h"
#include "ui/colours.h"
#include "ui/dark_palette.h"
#include "ui/pictures.h"
#include "ui/velmora_dialog.h"
#include "update/notify_dlg.h"

namespace velmora {
namespace {

// The record handed to both the MAC change and the IP change dialog. Only those two factories need
// a camera; the other two take a count.
SearchPacket CameraRecord() {
    return test::SampleAnswer({0x02, 0, 0, 0, 0, 1})
        .tag(7)
        .ip({192, 168, 0, 20})
        .gateway({192, 168, 0, 1})
        .netMask({255, 255, 255, 0});
}

// One row for each dialog. The tests loop over the whole table, so a new dialog gets nearly all of
// them by adding a row; only the own-move test is limited to the first entry.
struct DialogCase {
    const char* name;
    // A factory instead of a finished dialog, so that every test starts with a fresh one. The
    // tests resize, drag and send keys, and none of that may carry over.
    std::function<std::unique_ptr<VelmoraDialog>()> make;
    PictureId picture;
    // Top left corner of the picture in the dialog's own coordinates; the picture test adds
    // kPictureSize to get the area it grabs.
    QPoint pictureAt;
    // Controls whose text is drawn in the accent colour.
    std::vector<const char*> accented;
    // Controls with the plain white text.
    std::vector<const char*> white;
    // How far a pixel of the picture may be tinted by a control drawn over it
    // (the IP change picture sits inside the "IP Setup" group box's frame).
    int pictureTint = 0;
};

// Built once, on the first call from a running test. The table holds factories and no widgets, so
// it can outlive the application object without harm.
const std::vector<DialogCase>& Dialogs() {
    static const std::vector<DialogCase> dialogs = {
        {"Notify",
         [] { return std::make_unique<CNotifyDlg>(3); },
         PictureId::kWarning,
         {10, 15},
         {"selectedCamerasLabel"},
         {"questionLabel"}},
        {"MacChange",
         [] { return std::make_unique<CMacChangeDlg>(1, CameraRecord()); },
         PictureId::kWarning,
         {10, 15},
         {"selectCamerasLabel"},
         {"titleLabel", "macGroupLabel"}},
        {"IpChange",
         [] { return std::make_unique<CIpChangeDlg>(1, CameraRecord()); },
         PictureId::kNetwork,
         {20, 52},
         {"selectCamerasLabel", "ipSetupGroup"},
         {"gatewayLabel"},
         24},
        {"Select",
         [] { return std::make_unique<CSelectDlg>(2, SelectMode::kDhcp); },
         PictureId::kInformation,
         {10, 10},
         {"selectedCamerasLabel"},
         {"modeLabel"}},
    };
    return dialogs;
}

// Waits until the window is exposed, because the tests go on to grab pixels and send mouse events.
// A timeout is recorded as a failure, yet the dialog is still returned. The caller owns it, and in
// the loops it is destroyed at the end of each pass.
std::unique_ptr<VelmoraDialog> Show(const DialogCase& c) {
    std::unique_ptr<VelmoraDialog> dialog = c.make();
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

// Searches nested children too. A missing name is logged here with its text, and callers
// dereference the result at once, so each name in the table has to be the objectName of a real
// child.
QWidget* Find(const QWidget& dialog, const char* name) {
    auto* found = dialog.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// How many pixels of a widget's picture are text of this colour: at least half
// covered, smoothed into the dark background.
int CountTextPixels(QWidget& widget, QColor text) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor back = ToQColor(kDarkBackground);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Share of text colour in the pixel, taken from red alone: 0 is pure background, 1 is
            // pure text. With red 40 behind and 240 in the text, a smoothed pixel of 140 gives 0.5
            // and just counts. This needs a text colour whose red differs from that of the
            // background.
            const double cover = double(pixel.red() - back.red()) / double(text.red() - back.red());
            // Predicts green and blue at the same cover. Checking them against the pixel is what
            // tells one text colour from another that happens to have a similar red.
            const auto mixed = [&](int from, int to) { return from + cover * (to - from); };
            // The small excess over 1 and the 12 levels of slack absorb rounding in the smoothing.
            // Pixels covered by less than half are too close to the background to be assigned to a
            // colour.
            count += cover >= 0.5 && cover <= 1.05 &&
                             std::abs(pixel.green() - mixed(back.green(), text.green())) <= 12 &&
                             std::abs(pixel.blue() - mixed(back.blue(), text.blue())) <= 12
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Takes the place of the system's move and resize, so a press can be checked by counting requests,
// with no real window drag starting offscreen.
class RecordingGestures final : public WindowGestures {
  public:
    bool StartMove(QWidget&) override {
        ++moves;
        // The request is counted even when it is refused; the answer tells the dialog whether it
        // must do the moving itself.
        return systemMoves;
    }
    bool StartResize(QWidget&) override {
        ++resizes;
        return true;
    }
    int moves = 0;
    int resizes = 0;
    bool systemMoves = true;
};

TEST(DialogLook, DarkFramelessAndColoured) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(dialog->palette().color(QPalette::Window), ToQColor(kDarkBackground));
        for (const char* name : c.accented) {
            EXPECT_EQ(Find(*dialog, name)->palette().color(QPalette::WindowText),
                      ToQColor(kAccentColour))
                << name;
        }
        for (const char* name : c.white) {
            EXPECT_EQ(Find(*dialog, name)->palette().color(QPalette::WindowText),
                      ToQColor(kTextColour))
                << name;
        }
        // Every edit is dark with white text, the disabled count too.
        for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            // A disabled edit draws with the Disabled group, so checking the Active colours alone
            // would miss a greyed-out count field.
            const QPalette::ColorGroup group =
                edit->isEnabled() ? QPalette::Active : QPalette::Disabled;
            EXPECT_EQ(edit->palette().color(group, QPalette::Base), ToQColor(kDarkBackground))
                << edit->objectName().toStdString();
            EXPECT_EQ(edit->palette().color(group, QPalette::Text), ToQColor(kTextColour))
                << edit->objectName().toStdString();
        }
    }
}

// The palette test shows which colours are set; this one shows that they reach the screen, since a
// style can draw text without following the palette.
TEST(DialogLook, TextsAreDrawnInTheirColours) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        for (const char* name : c.white) {
            EXPECT_GT(CountTextPixels(*Find(*dialog, name), ToQColor(kTextColour)), 20) << name;
        }
        for (const char* name : c.accented) {
            EXPECT_GT(CountTextPixels(*Find(*dialog, name), ToQColor(kAccentColour)), 20) << name;
            // No pixel may pass as white text, so a control drawn partly in each colour fails. The
            // grab includes child widgets, so white text inside an accented control would count
            // here as well.
            EXPECT_EQ(CountTextPixels(*Find(*dialog, name), ToQColor(kTextColour)), 0) << name;
        }
    }
}

// Pixels of the picture that differ from it by more than the tint allows.
int Mismatches(const QImage& shown, const QImage& picture, int tint) {
    // A wrong size counts as every pixel being wrong, 868 for a 31 by 28 picture, so it can't pass
    // as a match. It also keeps the loop below inside both images.
    if (shown.size() != picture.size()) {
        return picture.width() * picture.height();
    }
    int mismatches = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = picture.pixelColor(x, y);
            // The tint is a limit for each channel, not a sum. With 24, a red of 100 shown as 124
            // still matches and 125 does not.
            if (std::abs(a.red() - b.red()) > tint || std::abs(a.green() - b.green()) > tint ||
                std::abs(a.blue() - b.blue()) > tint) {
                ++mismatches;
            }
        }
    }
    return mismatches;
}

TEST(DialogLook, PictureIsDrawnAtItsPlaceAndStaysAfterAResize) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        const QImage expected = DrawPicture(c.picture).convertToFormat(QImage::Format_RGB32);
        const QRect place(c.pictureAt, kPictureSize);
        // The grab draws the dialog with its children, so a control covering the picture shows up
        // as mismatches. That is why the IP change row needs a tint.
        EXPECT_EQ(Mismatches(dialog->grab(place).toImage(), expected, c.pictureTint), 0);

        // Positions and sizes before the resize, relative to each parent. They are compared as a
        // list, which relies on findChildren returning the same order both times.
        std::vector<QRect> before;
        for (const QWidget* child : dialog->findChildren<QWidget*>()) {
            before.push_back(child->geometry());
        }
        dialog->resize(dialog->size() + QSize(40, 30));
        // Lets pending layout and paint events run, so the second grab and the geometries show the
        // settled state.
        QApplication::processEvents();
        EXPECT_EQ(Mismatches(dialog->grab(place).toImage(), expected, c.pictureTint), 0);
        std::vector<QRect> after;
        for (const QWidget* child : dialog->findChildren<QWidget*>()) {
            after.push_back(child->geometry());
        }
        // Controls keep both place and size when the dialog grows; a layout that stretched or
        // moved them would fail here.
        EXPECT_EQ(after, before);
    }
}

TEST(DialogLook, BottomRightCornerResizesTheRestMoves) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        RecordingGestures gestures;
        dialog->setWindowGestures(gestures);
        const int w = dialog->width();
        const int h = dialog->height();

        // The innermost point of the corner: 10 pixels from the right and from the bottom still
        // resizes.
        QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(w - 10, h - 10));
        EXPECT_EQ(gestures.resizes, 1);
        EXPECT_EQ(gestures.moves, 0);
        EXPECT_EQ(dialog->cursor().shape(), Qt::SizeAllCursor);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(w - 10, h - 10));

        // One column further left is already body, even on the bottom row. In a dialog 300 wide, x
        // = 290 resizes and x = 289 moves, so being near the bottom edge is not enough.
        QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(w - 11, h - 1));
        EXPECT_EQ(gestures.resizes, 1);
        EXPECT_EQ(gestures.moves, 1);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(w - 11, h - 1));

        // Only the left button drags.
        QTest::mousePress(dialog.get(), Qt::RightButton, {}, QPoint(w / 2, h / 2));
        QTest::mouseRelease(dialog.get(), Qt::RightButton, {}, QPoint(w / 2, h / 2));
        // Still the one resize and one move from the left presses above; the right press added
        // neither.
        EXPECT_EQ(gestures.moves + gestures.resizes, 2);
    }
}

TEST(DialogLook, LabelsAreBodyButtonsAreNot) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        RecordingGestures gestures;
        dialog->setWindowGestures(gestures);
        // The first white entry of each row has to be a label. A plain label ignores the press, so
        // Qt passes it up to the dialog, which starts the move.
        QWidget* label = Find(*dialog, c.white.front());
        QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
        QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
        EXPECT_EQ(gestures.moves, 1);

        QWidget* cancel = Find(*dialog, "cancelButton");
        // Pressed without a release, because releasing over the button would complete a click. The
        // button keeps the press, so the counts stay as the label left them.
        QTest::mousePress(cancel, Qt::LeftButton, {}, cancel->rect().center());
        EXPECT_EQ(gestures.moves, 1);
        EXPECT_EQ(gestures.resizes, 0);
    }
}

TEST(DialogLook, MovesItselfWhenTheSystemWillNot) {
    const auto dialog = Show(Dialogs().front());
    RecordingGestures gestures;
    // Must be set before the press, since the answer to StartMove decides who moves the window.
    gestures.systemMoves = false;
    dialog->setWindowGestures(gestures);
    dialog->move(100, 100);
    // Read back after the move instead of assuming (100, 100), because the platform may place the
    // window elsewhere.
    const QPoint start = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(dialog.get(), QPoint(35, 35));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(35, 35));
    // The pointer went from (5, 5) to (35, 35), so the dialog has to follow by exactly 30 each
    // way.
    EXPECT_EQ(dialog->pos(), start + QPoint(30, 30));
}

TEST(DialogLook, EnterAndEscapeNeverCloseADialog) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.name);
        const auto dialog = Show(c);
        // The dialog itself and each child that could hold the focus. Keys a child doesn't use
        // travel up to the dialog, where a plain QDialog would reject on Escape and press its
        // default button on Enter.
        std::vector<QWidget*> targets{dialog.get()};
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            if (child->isVisible() && child->isEnabled() && child->focusPolicy() != Qt::NoFocus) {
                targets.push_back(child);
            }
        }
        for (QWidget* target : targets) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
                // Stops the whole test at the first closing, since further keys sent to a hidden
                // dialog would prove nothing.
                ASSERT_TRUE(dialog->isVisible())
                    << target->objectName().toStdString() << " key " << key;
            }
        }
        // Zero is both the starting value and the result of a reject, so this only rules out an
        // accept; the visibility check above covers the reject.
        EXPECT_EQ(dialog->result(), 0);
    }
}

TEST(Pictures, SmallOnTheDarkBackgroundWithTheirColours) {
    struct Case {
        PictureId id;
        QColor shown;
    };
    for (const Case& c : {Case{PictureId::kWarning, QColor(255, 165, 20)},
                          Case{PictureId::kInformation, QColor(30, 110, 220)},
                          Case{PictureId::kNetwork, QColor(25, 90, 200)}}) {
        const QImage image = DrawPicture(c.id);
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(image.size(), QSize(31, 28));
        EXPECT_EQ(image.depth(), 24);
        for (const QPoint corner : {QPoint(0, 0), QPoint(30, 0), QPoint(0, 27), QPoint(30, 27)}) {
            EXPECT_EQ(image.pixelColor(corner), ToQColor(kDarkBackground));
        }
        int shown = 0;
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Exact matches only, so smoothed edge pixels don't count. The limits below are
                // therefore about solid areas: over 100 of 868 pixels in the main colour.
                shown += image.pixelColor(x, y) == c.shown ? 1 : 0;
                white += image.pixelColor(x, y) == Qt::white ? 1 : 0;
            }
        }
        EXPECT_GT(shown, 100);
        // The warning's mark is dark; the others write white on blue.
        EXPECT_EQ(white > 20, c.id != PictureId::kWarning);
    }
}

}  // namespace
}  // namespace velmora
