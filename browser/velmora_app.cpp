#include "browser/velmora_app.h"

#include <QApplication>
#include <iostream>

#include "browser/app_options.h"
#include "browser/dialog_screenshot.h"
#include "browser/screenshot_run.h"
#include "browser/single_instance.h"
#include "browser/startup_probe.h"
#include "commands/desktop_launcher.h"
#include "ui/application_icon.h"
#include "ui/message_box_prompter.h"

namespace velmora {

int CVelmoraApp::Run() {
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Every window's icon, the minimised main window's included.
    QApplication::setWindowIcon(ApplicationIcon());

    AppOptions options;
    if (const auto error = ParseAppOptions(QApplication::arguments(), options)) {
        std::cerr << "velmora: " << *error << '\n';
        return 2;
    }
    if (!options.screenshotPath.isEmpty() && !options.screenshotDialog.isEmpty()) {
        return RunDialogScreenshot(options.screenshotDialog, options.screenshotPath);
    }
    if (!options.screenshotPath.isEmpty()) {
        return RunForScreenshot(options.window, options.screenshotPath, options.screenshotFind);
    }

    SingleInstance instance(SingleInstance::DefaultDirectory());
    if (!instance.Acquire()) {
        instance.SignalFirstInstance();
        return 0;
    }
    MessageBoxPrompter prompter;
    DesktopLauncher launcher;
    CVelmoraDlg window(options.window, prompter, launcher);
    prompter.setWindow(&window);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &CVelmoraDlg::BringToFront);
    if (options.quitWhenShown) {
        new StartupProbe(window);
    }
    window.exec();
    return 0;
}

}  // namespace velmora
