#include <cstring>
#include <iostream>

#include <QApplication>
#include <QCoreApplication>

#include "app/app_options.h"
#include "app/velmora_app.h"
#include "protocol/descriptor_limit.h"

namespace {

// --help and --version answer without a display, so they are read before the
// GUI platform starts (which aborts when there is none).
bool AsksOnlyForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* text : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], text) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksOnlyForText(argc, argv)) {
        const QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("velmora"));
        QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
        velmora::AppOptions options;
        // Prints and ends the program, unless another option is wrong.
        if (const auto error = velmora::ParseAppOptions(QCoreApplication::arguments(), options)) {
            std::cerr << "velmora: " << *error << '\n';
            return 2;
        }
    }
    QApplication application(argc, argv);
    // Updating every selected camera at once holds a connection per camera.
    velmora::RaiseDescriptorLimit();
    return velmora::CVelmoraApp().Run();
}
