#include "tools/screenshot/screenshot_run.h"

#include <iostream>

#include <QTimer>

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
    bool ConfirmUpdate(int) override { return false; }
    bool ConfirmCancelUpdate() override { return true; }
    QString PickPlanToSave() override { return {}; }
    std::optional<QString> AskReportSite(const QString&) override { return {}; }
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

}  // namespace

int RunForScreenshot(const WindowOptions& options, const QString& path, const QString& findText) {
    StderrPrompter prompter;
    NoLauncher launcher;
    CVelmoraDlg window(options, prompter, launcher);
    int status = 1;
    QObject::connect(&window.searchCycle(), &SearchCycle::searchEnded, &window, [&] {
        window.OnColumnClick(kIpAddressSection);
        if (!findText.isEmpty()) {
            window.findBar().field()->setText(findText);
        }
        status = window.grab().save(path, "PNG") ? 0 : 1;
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
