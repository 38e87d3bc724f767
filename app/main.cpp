#include <iostream>

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include "app/app_options.h"
#include "app/display_check.h"
#include "app/display_probe.h"
#include "app/velmora_app.h"
#include "net/descriptor_limit.h"

int main(int argc, char** argv) {
    // The command line and the display are checked before the GUI platform
    // starts, which aborts the program when it finds no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    velmora::AppOptions options;
    if (const auto error = velmora::ParseAppOptions(arguments, options)) {
        std::cerr << "velmora: " << *error << '\n';
        return 2;
    }
    switch (options.request) {
        case velmora::AppRequest::Help:
            std::cout << options.helpText.toStdString();
            return 0;
        case velmora::AppRequest::Version:
            std::cout << "velmora " VELMORA_VERSION_TEXT "\n";
            return 0;
        case velmora::AppRequest::Window:
            break;
    }
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const auto missing =
            velmora::MissingDisplay(environment, options.platform, options.display)) {
        std::cerr << "velmora: " << *missing << '\n';
        return 1;
    }
    // A display that is named but does not answer aborts the platform as well.
    const auto stale = velmora::UnreachableDisplay(
        velmora::DisplayTargets(environment, options.platform, options.display),
        [](const velmora::DisplayTarget& target) {
            return target.server == velmora::DisplayServer::kX11
                       ? velmora::X11DisplayAnswers(target.name)
                       : velmora::WaylandDisplayAnswers(target.name);
        });
    if (stale) {
        std::cerr << "velmora: " << *stale << '\n';
        return 1;
    }

    QApplication application(argc, argv);
    // Updating every selected camera at once holds a connection per camera.
    velmora::RaiseDescriptorLimit();
    return velmora::CVelmoraApp().Run(options);
}
