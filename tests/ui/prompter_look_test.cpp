// The prompter's own boxes and file dialog take the dark look of the dialogs.
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>

#include "app/message_box_prompter.h"
#include "ui/colours.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

struct Seen {
    QColor window;
    QColor text;
    QColor corner;  // as painted
};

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
        {"cancel question", [&] { prompter.ConfirmCancelUpdate(); }},
        {"file dialog", [&] { EXPECT_EQ(prompter.PickFirmwareFile(), QString()); }},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        Seen seen;
        OperateNextDialog([&seen](QWidget& dialog) {
            seen = Look(dialog);
            static_cast<QDialog&>(dialog).reject();
        });
        p.prompt();
        EXPECT_EQ(seen.window, ToQColor(kDarkBackground));
        EXPECT_EQ(seen.text, ToQColor(kTextColour));
        EXPECT_EQ(seen.corner, ToQColor(kDarkBackground));
    }
}

TEST(PrompterLookTest, TheFileDialogIsQtsOwnAndItsFilterReadsAsWritten) {
    MessageBoxPrompter prompter;
    QStringList filters;
    QString shown;
    bool native = true;
    OperateNextDialog([&](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        native = !files.testOption(QFileDialog::DontUseNativeDialog);
        filters = files.nameFilters();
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
