#include "browser/velmora_app.h"

#include <QApplication>
#include <iostream>

#include "browser/app_options.h"
#include "browser/screenshot_run.h"
#include "browser/single_instance.h"
#include "browser/startup_probe.h"
#include "ui/message_box_prompter.h"

namespace velmora {

int CVelmoraApp::Run() {
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    QApplication::setStyle(QStringLiteral("Fusion"));

    AppOptions options;
    if (const auto error = ParseAppOptions(QApplication::arguments(), options)) {
        std::cerr << "velmora: " << *error << '\n';
        return 2;
    }
    if (!options.screenshotPath.isEmpty()) {
        return RunForScreenshot(options.window, options.screenshotPath);
    }

    SingleInstance instance(SingleInstance::DefaultDirectory());
    if (!instance.Acquire()) {
        instance.SignalFirstInstance();
        return 0;
    }
    MessageBoxPrompter prompter;
    CVelmoraDlg window(options.window, prompter);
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
