#include "browser/screenshot_run.h"

#include <QTimer>
#include <iostream>

namespace velmora {
namespace {

class StderrPrompter final : public Prompter {
  public:
    void ShowMessage(const QString& text) override {
        std::cerr << "velmora: " << text.toStdString() << '\n';
    }
    QString PickFirmwareFile() override { return {}; }
};

constexpr int kIpAddressSection = 3;

}  // namespace

int RunForScreenshot(const WindowOptions& options, const QString& path) {
    StderrPrompter prompter;
    CVelmoraDlg window(options, prompter);
    int status = 1;
    QObject::connect(&window.searchCycle(), &SearchCycle::searchEnded, &window, [&] {
        window.OnColumnClick(kIpAddressSection);
        status = window.grab().save(path, "PNG") ? 0 : 1;
        window.done(QDialog::Accepted);
    });
    QTimer::singleShot(0, &window, [&] {
        window.OnCommandButton(IDC_START);
        if (window.searchCycle().state() == SearchCycle::State::kIdle) {
            window.done(QDialog::Rejected);
        }
    });
    window.exec();
    return status;
}

}  // namespace velmora
