#include "browser/app_options.h"

#include <QCommandLineParser>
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

std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the IP cameras on the local network and configures them."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption admin(QStringLiteral("admin"),
                                   QStringLiteral("Open the window in administrator mode."));
    const QCommandLineOption interface(
        QStringLiteral("interface"),
        QStringLiteral("Send only from this interface's IPv4 addresses."), QStringLiteral("NAME"));
    const QCommandLineOption screenshot = HiddenOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window after one search."), QStringLiteral("FILE"));
    const QCommandLineOption screenshotDialog =
        HiddenOption(QStringLiteral("screenshot-dialog"),
                     QStringLiteral("Save a picture of this dialog instead of the window."),
                     QStringLiteral("NAME"));
    const QCommandLineOption screenshotFind =
        HiddenOption(QStringLiteral("screenshot-find"),
                     QStringLiteral("Type this into the find field before the picture."),
                     QStringLiteral("TEXT"));
    const QCommandLineOption searchMs =
        HiddenOption(QStringLiteral("search-ms"), QStringLiteral("Length of a whole search."),
                     QStringLiteral("MS"));
    QCommandLineOption quitWhenShown(
        QStringLiteral("quit-when-shown"),
        QStringLiteral("Print when the window is shown, then close it."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions(
        {admin, interface, screenshot, screenshotDialog, screenshotFind, searchMs, quitWhenShown});
    parser.process(arguments);

    options.window.adminMode = parser.isSet(admin);
    if (parser.isSet(interface)) {
        const std::string name = parser.value(interface).toStdString();
        options.window.source = LocalAddressSource::Interface(name);
        if (!options.window.source.Resolve().error.empty()) {
            return "interface '" + name + "' has no IPv4 address that is up";
        }
    }
    if (parser.isSet(searchMs)) {
        bool ok = false;
        const int total = parser.value(searchMs).toInt(&ok);
        if (!ok || total < 1) {
            return "--search-ms takes a whole number of at least 1";
        }
        options.window.timing = ScaledSearchTiming(total);
    }
    options.screenshotPath = parser.value(screenshot);
    options.screenshotDialog = parser.value(screenshotDialog);
    options.screenshotFind = parser.value(screenshotFind);
    options.quitWhenShown = parser.isSet(quitWhenShown);
    return std::nullopt;
}

}  // namespace velmora
