// The real prompter's plan file dialogs and plan dialog: Qt's own dark dialogs
// showing plans only, and the plan dialog closed by its Close button.
#include <QFileDialog>

#include "app/message_box_prompter.h"
#include "plan/plan_dlg.h"
#include "ui/colours.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

TEST(PlanPromptsTest, PlanFilesArePickedInQtsOwnDarkDialogShowingPlansOnly) {
    MessageBoxPrompter prompter;
    const struct {
        const char* name;
        std::function<QString()> pick;
        QFileDialog::AcceptMode mode;
    } cases[] = {
        {"save", [&] { return prompter.PickPlanToSave(); }, QFileDialog::AcceptSave},
        {"open", [&] { return prompter.PickPlanToOpen(); }, QFileDialog::AcceptOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool native = true;
        QStringList filters;
        QFileDialog::AcceptMode mode{};
        QColor background;
        OperateNextDialog([&](QWidget& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            native = !files.testOption(QFileDialog::DontUseNativeDialog);
            filters = files.nameFilters();
            mode = files.acceptMode();
            background = files.palette().color(QPalette::Window);
            files.reject();
        });
        EXPECT_EQ(c.pick(), QString()) << "a cancel picks nothing";
        EXPECT_FALSE(native);
        EXPECT_EQ(filters, QStringList{QStringLiteral("Plan (*.csv)")});
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(background, ToQColor(kDarkBackground));
    }
}

TEST(PlanPromptsTest, ThePlanDialogIsDarkAndClosesWithClose) {
    MessageBoxPrompter prompter;
    PlanSession session(PlanCheck{},
                        [](const SearchPacket&, CardIndex) { return TransportError{}; }, {});
    QColor background;
    bool isPlanDialog = false;
    OperateNextDialog([&](QWidget& dialog) {
        isPlanDialog = qobject_cast<CPlanDlg*>(&dialog) != nullptr;
        background = dialog.palette().color(QPalette::Window);
        ClickChild(dialog, "closeButton");
    });
    prompter.ShowPlan(session);
    EXPECT_TRUE(isPlanDialog);
    EXPECT_EQ(background, ToQColor(kDarkBackground));
    EXPECT_EQ(session.state(), PlanSession::State::kChecked) << "closing applies nothing";
}

}  // namespace
}  // namespace velmora::test
