#include <QCoreApplication>
#include <iostream>

#include "cli/search_command.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora-cli <command> [options]\n"
    "commands:\n"
    "  search   find the cameras and list them (--help for its options)\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const QString command = arguments.takeAt(1);
    if (command == QStringLiteral("search")) {
        return velmora::cli::RunSearchCommand(arguments);
    }
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h")) {
        std::cout << kUsage;
        return 0;
    }
    std::cerr << "velmora-cli: unknown command '" << command.toStdString() << "'\n" << kUsage;
    return 2;
}
