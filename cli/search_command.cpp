#include "cli/search_command.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QEventLoop>

#include <iostream>

#include "cli/camera_output.h"
#include "cli/search_progress.h"

namespace velmora::cli {
namespace {

constexpr int kMaxUntilQuietMs = 600000;

std::optional<int> ReadCount(const QCommandLineParser& parser, const QString& name, int minimum) {
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void AddSearchOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Send only from this interface's IPv4 addresses."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("requests"), QStringLiteral("Search requests to send."),
                      QStringLiteral("N"), QStringLiteral("50")});
    parser.addOption({QStringLiteral("interval-ms"),
                      QStringLiteral("Milliseconds between requests."), QStringLiteral("MS"),
                      QStringLiteral("200")});
    parser.addOption({QStringLiteral("grace-ms"),
                      QStringLiteral("Milliseconds of listening after the last request."),
                      QStringLiteral("MS"), QStringLiteral("4000")});
    parser.addOption({QStringLiteral("admin"), QStringLiteral("Include the AUTO column.")});
}

std::optional<std::string> ReadSearchSettings(const QCommandLineParser& parser,
                                              SearchSettings& settings) {
    const auto requests = ReadCount(parser, QStringLiteral("requests"), 1);
    const auto interval = ReadCount(parser, QStringLiteral("interval-ms"), 1);
    const auto grace = ReadCount(parser, QStringLiteral("grace-ms"), 0);
    if (!requests || !interval || !grace) {
        return "--requests and --interval-ms take a whole number of at least 1, --grace-ms of at "
               "least 0";
    }
    settings.timing.requests = *requests;
    settings.timing.interval = std::chrono::milliseconds(*interval);
    settings.timing.grace = std::chrono::milliseconds(*grace);
    settings.adminMode = parser.isSet(QStringLiteral("admin"));
    if (parser.isSet(QStringLiteral("interface"))) {
        const std::string name = parser.value(QStringLiteral("interface")).toStdString();
        settings.source = LocalAddressSource::Interface(name);
        if (!settings.source.Resolve().error.empty()) {
            return "interface '" + name + "' has no IPv4 address that is up";
        }
    }
    return std::nullopt;
}

CameraTableModel::AckSender ReportingAckSender(const SendSocket& sender) {
    return [&sender](const SearchPacket& ack) {
        if (const auto error = sender.SendPacket(ack)) {
            std::cerr << *error << '\n';
        }
    };
}

std::optional<std::string> RunSearchCycle(const SendSocket& sender, CameraTableModel& model,
                                          const SearchTiming& timing,
                                          const std::function<void(SearchCycle&)>& watch) {
    SearchCycle cycle(sender, model, timing);
    if (watch) {
        watch(cycle);
    }
    std::optional<std::string> failure;
    QEventLoop loop;
    QObject::connect(&cycle, &SearchCycle::messageRaised, &loop, [&](const QString& message) {
        if (cycle.state() == SearchCycle::State::kIdle) {
            failure = message.toStdString();  // the receiver did not start
        } else {
            std::cerr << message.toStdString() << '\n';
        }
    });
    QObject::connect(&cycle, &SearchCycle::searchEnded, &loop, &QEventLoop::quit);
    cycle.StartAction();
    if (failure) {
        return failure;
    }
    loop.exec();
    return std::nullopt;
}

int RunSearchCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the cameras on the local network and lists them."));
    parser.addHelpOption();
    AddSearchOptions(parser);
    parser.addOption({QStringLiteral("format"), QStringLiteral("table, json or csv."),
                      QStringLiteral("FORMAT"), QStringLiteral("table")});
    parser.addOption({QStringLiteral("stats"),
                      QStringLiteral("Write timing figures to stderr when the search ends.")});
    parser.addOption({QStringLiteral("until-quiet"),
                      QStringLiteral("End once no new camera has answered for MS after the first "
                                     "request (1 to 600000)."),
                      QStringLiteral("MS")});
    parser.addOption(
        {QStringLiteral("quiet"), QStringLiteral("No progress line on a terminal's stderr.")});
    parser.process(arguments);

    SearchSettings settings;
    if (const auto error = ReadSearchSettings(parser, settings)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return 2;
    }
    OutputFormat format{};
    if (!ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), format)) {
        std::cerr << "velmora-cli: --format takes table, json or csv\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("until-quiet"))) {
        const auto quietMs = ReadCount(parser, QStringLiteral("until-quiet"), 1);
        if (!quietMs || *quietMs > kMaxUntilQuietMs) {
            std::cerr << "velmora-cli: --until-quiet takes 1 to 600000 milliseconds\n";
            return 2;
        }
        settings.timing.untilQuiet = std::chrono::milliseconds(*quietMs);
    }

    SendSocket sender(settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return 2;
    }
    CameraTableModel model(settings.adminMode, ReportingAckSender(sender));
    QElapsedTimer clock;
    qint64 lastNewRowMs = -1;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&] { lastNewRowMs = clock.elapsed(); });
    clock.start();
    std::optional<SearchProgressLine> progress;
    if (!parser.isSet(QStringLiteral("quiet")) && ::isatty(STDERR_FILENO) == 1) {
        progress.emplace(std::cerr);
    }
    const auto watch = [&](SearchCycle& cycle) {
        if (progress) {
            progress->Watch(cycle, model);
        }
    };
    if (const auto error = RunSearchCycle(sender, model, settings.timing, watch)) {
        std::cerr << *error << '\n';
        return 2;
    }
    if (progress) {
        progress->Clear();
    }
    WriteCameras(std::cout, model.cameras(), settings.adminMode, format);
    if (parser.isSet(QStringLiteral("stats"))) {
        // Requests start one interval after the search opens.
        const qint64 firstRequestMs = settings.timing.interval.count();
        std::cerr << "cameras " << model.rowCount() << "\nfirst_request_to_last_new_row_ms "
                  << (lastNewRowMs < 0 ? -1 : lastNewRowMs - firstRequestMs) << '\n';
    }
    return 0;
}

}  // namespace velmora::cli
