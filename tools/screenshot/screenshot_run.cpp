#include "tools/screenshot/screenshot_run.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include <QCoreApplication>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include "ui/details_dlg.h"

namespace velmora {
namespace {

// Nobody is there to answer: messages go to stderr, every question is declined.
class StderrPrompter final : public Prompter {
  public:
    void ShowMessage(const QString& text) override {
        std::cerr << "velmora: " << text.toStdString() << '\n';
    }
    void ShowTextToCopy(const QString& text) override { ShowMessage(text); }
    QString PickFirmwareFile() override { return {}; }
    std::optional<IpChangeAnswer> AskIpChange(int, const SearchPacket&) override { return {}; }
    std::optional<bool> AskSelect(SelectMode, int) override { return {}; }
    std::optional<SearchPacket> AskMacChange(int, const SearchPacket&) override { return {}; }
    std::optional<Command> ChooseMenuEntry(const std::vector<MenuEntry>&) override { return {}; }
    std::optional<OnvifLoginAnswer> AskOnvifLogin(int, const QString&) override { return {}; }
    bool ConfirmUpdate(int) override { return false; }
    bool ConfirmCancelUpdate() override { return true; }
    QString PickPlanToSave() override { return {}; }
    std::optional<ReportQuestions> AskReportSite(const ReportQuestions&) override { return {}; }
    QString PickReportToSave() override { return {}; }
    QString PickPlanToOpen() override { return {}; }
    void ShowPlan(PlanSession&) override {}
};

// Nothing is started from a screenshot run.
class NoLauncher final : public Launcher {
  public:
    bool WebBrowserSetUp() override { return false; }
    void OpenWebPage(const QString&) override {}
    void FlushArpCache() override {}
};

constexpr int kIpAddressSection = 3;

// What an IP change of the first two rows would leave: the rows' words and
// tints and the line's colour, as the window shows a command's outcomes.
void ShowSampleOutcomes(CVelmoraDlg& window, int verified) {
    const CameraList& cameras = window.model().cameras();
    const std::size_t affected = std::min<std::size_t>(2, cameras.size());
    std::unordered_map<std::uint64_t, RowMark> marks;
    for (std::size_t row = 0; row < affected; ++row) {
        const bool ok = static_cast<int>(row) < verified;
        const OutcomeStatus status = ok ? OutcomeStatus::kVerified : OutcomeStatus::kFailed;
        marks[MacKey(cameras.row(row).record.macAddress())] =
            RowMark{ok, ok ? "verified: as asked" : "failed: no answer at the new address",
                    std::string(OutcomeCellText(status))};
    }
    window.model().setRowMarks(std::move(marks));
    const auto shownVerified = std::min(static_cast<std::size_t>(verified), affected);
    window.controls().statusLine()->Show(
        QStringLiteral("IP change: %1 of %2 verified").arg(shownVerified).arg(affected), {},
        VerifiedSeverity(shownVerified, affected));
}

// The Details dialog of the first row, as MORE opens it.
QPixmap DetailsPicture(CVelmoraDlg& window) {
    window.controls().table()->selectRow(0);
    window.more().action(MoreCommand::kDetails)->trigger();
    QCoreApplication::processEvents();
    auto* dialog = window.findChild<CDetailsDlg*>();
    return dialog != nullptr ? dialog->grab() : QPixmap();
}

}  // namespace

int RunForScreenshot(const WindowOptions& options, const QString& path, const WindowShot& shot) {
    StderrPrompter prompter;
    NoLauncher launcher;
    CVelmoraDlg window(options, prompter, launcher);
    if (shot.size) {
        window.resize(*shot.size);
    }
    int status = 1;
    QObject::connect(&window.searchCycle(), &SearchCycle::searchEnded, &window, [&] {
        window.OnColumnClick(kIpAddressSection);
        if (!shot.findText.isEmpty()) {
            window.findBar().field()->setText(shot.findText);
        }
        if (shot.verified) {
            ShowSampleOutcomes(window, *shot.verified);
        }
        const QPixmap picture = shot.details ? DetailsPicture(window) : window.grab();
        status = !picture.isNull() && picture.save(path, "PNG") ? 0 : 1;
        window.done(QDialog::Accepted);
    });
    QTimer::singleShot(0, &window, [&] {
        window.commands().OnCommand(Command::kStart);
        if (window.searchCycle().state() == SearchCycle::State::kIdle) {
            window.done(QDialog::Rejected);
        }
    });
    window.exec();
    return status;
}

}  // namespace velmora
