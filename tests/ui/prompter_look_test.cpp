// The prompter's own boxes and file dialog take the dark look of the dialogs.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "app/message_box_prompter.h"
#include "ui/colours.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Opens the boxes and the file dialog of a real MessageBoxPrompter and looks at them from the
// inside. Each test hands OperateNextDialog a handler before it calls the prompt, and the handler
// copies what it sees into locals and then ends the dialog itself. The checks run after the prompt
// has returned, on those copies, because the dialog may be gone by then.
struct Seen {
    QColor window;
    QColor text;
    QColor corner;  // as painted
};

// The palette tells which colours the dialog was given, the grabbed pixel which one was really
// painted; a style could fill the box differently while the palette still looks right.
Seen Look(QWidget& dialog) {
    return {dialog.palette().color(QPalette::Window), dialog.palette().color(QPalette::WindowText),
            dialog.grab().toImage().pixelColor(2, 2)};
}

TEST(PrompterLookTest, MessageBoxesAndTheFileDialogAreDark) {
    MessageBoxPrompter prompter;
    const struct {
        const char* name;
        std::function<void()> prompt;
    } prompts[] = {
        {"message", [&] { prompter.ShowMessage(QStringLiteral("Select Camera!")); }},
        {"text to copy",
         [&] {
             prompter.ShowTextToCopy(QStringLiteral("Open this address:\nhttp://10.0.0.2:80"));
         }},
        {"cancel question", [&] { prompter.ConfirmCancelUpdate(); }},
        {"file dialog", [&] { EXPECT_EQ(prompter.PickFirmwareFile(), QString()); }},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        // Fresh for each prompt: default colours are invalid, so a handler that never ran fails
        // the checks instead of passing on the last dialog's colours.
        Seen seen;
        OperateNextDialog([&seen](QWidget& dialog) {
            seen = Look(dialog);
            // Rejecting is what makes the file dialog's prompt return the empty string its lambda
            // expects.
            static_cast<QDialog&>(dialog).reject();
        });
        p.prompt();
        EXPECT_EQ(seen.window, ToQColor(kDarkBackground));
        EXPECT_EQ(seen.text, ToQColor(kTextColour));
        EXPECT_EQ(seen.corner, ToQColor(kDarkBackground));
    }
}

// An address shown to copy can be selected, whole, with the mouse or the keys.
TEST(PrompterLookTest, ATextToCopyCanBeSelected) {
    MessageBoxPrompter prompter;
    const QString text = QStringLiteral(
        "No web browser is set up on this PC. Open this address in a browser:\n"
        "http://192.168.0.2:80");
    QString shown;
    Qt::TextInteractionFlags interaction;
    QString selected;
    OperateNextDialog([&](QWidget& dialog) {
        // Qt gives the text label of its message box this object name. Without a match the locals
        // stay empty and the checks below fail.
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            interaction = label->textInteractionFlags();
            label->setFocus();
            // Sent as a key press, not through setSelection(), so it selects only if the label's
            // flags let the keyboard do so.
            QTest::keySequence(label, QKeySequence::SelectAll);
            // Lines come apart as paragraphs; a copy turns them into line breaks.
            selected = label->selectedText().replace(QChar::ParagraphSeparator, u'\n');
        }
        static_cast<QDialog&>(dialog).accept();
    });
    prompter.ShowTextToCopy(text);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(interaction.testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(interaction.testFlag(Qt::TextSelectableByKeyboard));
    EXPECT_EQ(selected, text) << "the keys select the whole text, address included";
}

TEST(PrompterLookTest, TheFileDialogIsQtsOwnAndItsFilterReadsAsWritten) {
    MessageBoxPrompter prompter;
    QStringList filters;
    QString shown;
    // Starts as the failing value, so the test cannot pass without the handler having run.
    bool native = true;
    OperateNextDialog([&](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        native = !files.testOption(QFileDialog::DontUseNativeDialog);
        filters = files.nameFilters();
        // The combo box belongs to Qt's own widget dialog. Its text is checked apart from
        // nameFilters() because Qt can hide the pattern in brackets when it shows a filter.
        if (auto* combo = files.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            shown = combo->currentText();
        }
        files.reject();
    });
    prompter.PickFirmwareFile();
    EXPECT_FALSE(native);
    EXPECT_EQ(filters, QStringList{QStringLiteral("System Files(*.bin)")});
    EXPECT_EQ(shown, QStringLiteral("System Files(*.bin)"));
}

}  // namespace
}  // namespace velmora::test
