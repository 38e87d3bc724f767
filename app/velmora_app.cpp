#include "app/velmora_app.h"

#include <QApplication>

#include "app/app_options.h"
#include "app/message_box_prompter.h"
#include "app/single_instance.h"
#include "app/startup_probe.h"
#include "commands/desktop_launcher.h"
#include "ui/application_icon.h"

namespace velmora {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Every window's icon, the minimised main window's included.
    QApplication::setWindowIcon(ApplicationIcon());
}

int CVelmoraApp::Run(const AppOptions& options) {
    SetUpApplication();

    SingleInstance instance(SingleInstance::DefaultDirectory());
    if (!instance.Acquire()) {
        instance.SignalFirstInstance();
        return 0;
    }
    MessageBoxPrompter prompter;
    DesktopLauncher launcher;
    CVelmoraDlg window(options.window, prompter, launcher);
    prompter.setWindow(&window);
    prompter.setMenuPosition([&window] { return window.ContextMenuPosition(); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &CVelmoraDlg::BringToFront);
    if (options.quitWhenShown) {
        new StartupProbe(window);
    }
    window.exec();
    return 0;
}

}  // namespace velmora
