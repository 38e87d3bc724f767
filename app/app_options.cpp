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

// Qt's own options, which QApplication takes off the command line as it
// starts. They are read before it exists, and must not count as unknown.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"title", true},
    {"qwindowtitle", true},    {"qwindowicon", true},
    {"style", true},           {"stylesheet", true},
    {"session", true},         {"reverse", false},
    {"nograb", false},         {"dograb", false},
    {"widgetcount", false},
};

// ONVIF discovery unless --no-onvif, on the port of --onvif-port.
std::optional<std::string> ReadWindowOnvifOptions(const QCommandLineParser& parser,
                                                  WindowOptions& window) {
    onvif::OnvifSearchTiming onvif;
    if (parser.isSet(QStringLiteral("onvif-port"))) {
        bool ok = false;
        const uint port = parser.value(QStringLiteral("onvif-port")).toUInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            return "--onvif-port takes a port number from 1 to 65535";
        }
        onvif.probePort = static_cast<std::uint16_t>(port);
        onvif.listenPort = static_cast<std::uint16_t>(port);
    }
    if (parser.isSet(QStringLiteral("no-onvif"))) {
        window.onvif.reset();
    } else {
        window.onvif = onvif;
    }
    return std::nullopt;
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
        QStringLiteral("Search only on this network card (may be given several times; "
                       "loopback and tunnels only when named)."),
        QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("no-onvif"),
        QStringLiteral("Search for Velmora's own cameras only, without ONVIF discovery.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("onvif-port"),
        QStringLiteral(
            "The WS-Discovery port ONVIF devices listen on, 1 to 65535 (default: 3702)."),
        QStringLiteral("PORT")));
    parser.addOption(HiddenOption(QStringLiteral("search-ms"),
                                  QStringLiteral("Length of a whole search."),
                                  QStringLiteral("MS")));
}

std::optional<std::string> ReadWindowOptions(const QCommandLineParser& parser,
                                             WindowOptions& window) {
    window.adminMode = parser.isSet(QStringLiteral("admin"));
    if (parser.isSet(QStringLiteral("interface"))) {
        std::vector<std::string> names;
        for (const QString& name : parser.values(QStringLiteral("interface"))) {
            names.push_back(name.toStdString());
        }
        window.source = LocalAddressSource::Interfaces(std::move(names));
        const LocalCardsResult cards = window.source.ResolveCards();
        if (std::string problem = NamedCardsProblem(cards.cards, window.source.interfaceNames());
            !problem.empty()) {
            return problem;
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
    return ReadWindowOnvifOptions(parser, window);
}

std::optional<std::string> ParseAppOptions(const QStringList& arguments, AppOptions& options) {
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform, -style); none of ours is
    // a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Finds the IP cameras on the local network and configures them."));
    // Qt's own help option brings --help-all, which would promise Qt's
    // options that the help printed here leaves out; it is still taken.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    parser.addOption(HiddenOption(QStringLiteral("help-all"), QString(), QString()));
    const QCommandLineOption version = parser.addVersionOption();
    AddWindowOptions(parser);
    QCommandLineOption quitWhenShown(
        QStringLiteral("quit-when-shown"),
        QStringLiteral("Print when the window is shown, then close it."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(quitWhenShown);
    for (const QtOption& qt : kQtOptions) {
        parser.addOption(
            qt.takesValue
                ? HiddenOption(QString::fromLatin1(qt.name), QString(), QStringLiteral("VALUE"))
                : HiddenOption(QString::fromLatin1(qt.name), QString(), QString()));
    }

    if (!parser.parse(arguments)) {
        return parser.errorText().toStdString();
    }
    if (!parser.positionalArguments().isEmpty()) {
        return "unexpected argument '" + parser.positionalArguments().constFirst().toStdString() +
               "'";
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        options.request = AppRequest::Help;
        // Without an application object Qt cannot name the program itself.
        options.helpText = parser.helpText().replace(
            QStringLiteral("<executable_name>"),
            arguments.isEmpty() ? QStringLiteral("velmora") : arguments.constFirst());
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        options.request = AppRequest::Version;
        return std::nullopt;
    }

    if (auto error = ReadWindowOptions(parser, options.window)) {
        return error;
    }
    options.quitWhenShown = parser.isSet(quitWhenShown);
    options.platform = parser.value(QStringLiteral("platform"));
    options.display = parser.value(QStringLiteral("display"));
    return std::nullopt;
}

}  // namespace velmora
