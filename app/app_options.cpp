#include "app/app_options.h"

#include <algorithm>

namespace velmora {
namespace {

QCommandLineOption HiddenOption(const QString& name, const QString& description,
                                const QString& valueName) {
    QCommandLineOption option(name, description, valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

}  // namespace

SearchTiming ScaledSearchTiming(int totalMs) {
    const SearchTiming standard;
    const auto standardTotal = standard.interval * standard.requests + standard.grace;
    SearchTiming scaled;
    scaled.interval =
        std::max(std::chrono::milliseconds(1), standard.interval * totalMs / standardTotal.count());
    scaled.grace = standard.grace * totalMs / standardTotal.count();
    return scaled;
}

void AddWindowOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("admin"),
                                        QStringLiteral("Open the window in administrator mode.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("interface"),
        QStringLiteral("Send only from this interface's IPv4 addresses."), QStringLiteral("NAME")));
    parser.addOption(HiddenOption(QStringLiteral("search-ms"),
                                  QStringLiteral("Length of a whole search."),
                                  QStringLiteral("MS")));
}

std::optional<std::string> ReadWindowOptions(const QCommandLineParser& parser,
                                             WindowOptions& window) {
    window.adminMode = parser.isSet(QStringLiteral("admin"));
    if (parser.isSet(QStringLiteral("interface"))) {
        const std::string name = parser.value(QStringLiteral("interface")).toStdString();
        window.source = LocalAddressSource::Interface(name);
        if (!window.source.Resolve().error.empty()) {
            return "interface '" + name + "' has no IPv4 address that is up";
        }
    }
    if (parser.isSet(QStringLiteral("search-ms"))) {
        bool ok = false;
        const int total = parser.value(QStringLiteral("search-ms")).toInt(&ok);
        if (!ok || total < 1) {
            return "--search-ms takes a whole number of at least 1";
        }
        window.timing = ScaledSearchTiming(total);
    }
    return std::nullopt;
}

std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the IP cameras on the local network and configures them."));
    parser.addHelpOption();
    parser.addVersionOption();
    AddWindowOptions(parser);
    QCommandLineOption quitWhenShown(
        QStringLiteral("quit-when-shown"),
        QStringLiteral("Print when the window is shown, then close it."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(quitWhenShown);
    parser.process(arguments);

    if (auto error = ReadWindowOptions(parser, options.window)) {
        return error;
    }
    options.quitWhenShown = parser.isSet(quitWhenShown);
    return std::nullopt;
}

}  // namespace velmora
