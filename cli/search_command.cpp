#include "cli/search_command.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <tuple>

#include <QElapsedTimer>
#include <QEventLoop>

#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "cli/search_progress.h"

namespace velmora::cli {

void AddSearchOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Search only on this network card (may be given several "
                                     "times; loopback and tunnels only when named)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("requests"),
                      QStringLiteral("Search requests to send, 1 to 1000."), QStringLiteral("N"),
                      QStringLiteral("50")});
    parser.addOption({QStringLiteral("interval-ms"),
                      QStringLiteral("Milliseconds between requests, 1 to 60000."),
                      QStringLiteral("MS"), QStringLiteral("200")});
    parser.addOption(
        {QStringLiteral("grace-ms"),
         QStringLiteral("Milliseconds of listening after the last request, 0 to 600000."),
         QStringLiteral("MS"), QStringLiteral("4000")});
    parser.addOption({QStringLiteral("admin"), QStringLiteral("Include the AUTO column.")});
}

std::optional<std::string> ReadCardOptions(const QCommandLineParser& parser,
                                           LocalAddressSource& source) {
    std::vector<std::string> names;
    for (const QString& name : parser.values(QStringLiteral("interface"))) {
        names.push_back(name.toStdString());
    }
    source = LocalAddressSource::Interfaces(names);
    return CardsProblem(source);
}

std::optional<std::string> ReadSearchSettings(const QCommandLineParser& parser,
                                              SearchSettings& settings) {
    std::int64_t requests = 0;
    std::int64_t interval = 0;
    std::int64_t grace = 0;
    for (const auto& [name, low, high, value] : {std::tuple{"requests", 1, 1000, &requests},
                                                 std::tuple{"interval-ms", 1, 60'000, &interval},
                                                 std::tuple{"grace-ms", 0, 600'000, &grace}}) {
        if (auto error = ReadInRange(parser, QString::fromLatin1(name), low, high, *value)) {
            return error;
        }
    }
    settings.timing.requests = static_cast<int>(requests);
    settings.timing.interval = std::chrono::milliseconds(interval);
    settings.timing.grace = std::chrono::milliseconds(grace);
    settings.adminMode = parser.isSet(QStringLiteral("admin"));
    return ReadCardOptions(parser, settings.source);
}

void WriteCardStats(std::ostream& out, const SendSocket& sender) {
    const LocalCardsResult& cards = sender.Cards();
    out << "cards_searched " << DescribeChosenCards(cards.cards.chosen) << "\ncards_left_out "
        << DescribeLeftOutCards(cards.cards.leftOut) << '\n';
}

CameraTableModel::AckSender ReportingAckSender(const SendSocket& sender) {
    return [&sender](const SearchPacket& ack, CardIndex card) {
        if (const auto error = sender.SendPacketOn(ack, card)) {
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

void EndSearchOnStop(SearchCycle& cycle, const StopSignals& stop) {
    QObject::connect(&stop, &StopSignals::stopRequested, &cycle, [&cycle] {
        if (cycle.state() == SearchCycle::State::kSearching) {
            cycle.StartAction();  // asks it to stop
        }
    });
}

int RunSearchCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the cameras on the local network and lists them."));
    AddSearchOptions(parser);
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("table, json or csv. json: {\"cameras\": [...]}."),
                      QStringLiteral("FORMAT"), QStringLiteral("table")});
    parser.addOption({QStringLiteral("stats"),
                      QStringLiteral("Write timing figures to stderr when the search ends.")});
    parser.addOption({QStringLiteral("until-quiet"),
                      QStringLiteral("End once no new camera has answered for MS after the first "
                                     "request (1 to 600000)."),
                      QStringLiteral("MS")});
    parser.addOption(
        {QStringLiteral("quiet"), QStringLiteral("No progress line on a terminal's stderr.")});
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("search"))) {
        return *exit;
    }

    SearchSettings settings;
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadSearchSettings(parser, settings);
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    OutputFormat format{};
    if (!ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), format)) {
        std::cerr << "velmora-cli: --format takes table, json or csv\n";
        return kExitBadUsage;
    }
    if (parser.isSet(QStringLiteral("until-quiet"))) {
        std::int64_t quietMs = 0;
        if (const auto error =
                ReadInRange(parser, QStringLiteral("until-quiet"), 1, 600'000, quietMs)) {
            std::cerr << "velmora-cli: " << *error << '\n';
            return kExitBadUsage;
        }
        settings.timing.untilQuiet = std::chrono::milliseconds(quietMs);
    }

    StopSignals stop;
    SendSocket sender(settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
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
    qint64 firstRequestMs = -1;
    const auto watch = [&](SearchCycle& cycle) {
        QObject::connect(&cycle, &SearchCycle::requestSent, &model, [&] {
            if (firstRequestMs < 0) {
                firstRequestMs = clock.elapsed();
            }
        });
        EndSearchOnStop(cycle, stop);
        if (progress) {
            progress->Watch(cycle, model);
        }
    };
    if (const auto error = RunSearchCycle(sender, model, settings.timing, watch)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    const qint64 searchMs = clock.elapsed();
    if (progress) {
        progress->Clear();
    }
    WriteCameras(std::cout, model.directory(), settings.adminMode, format);
    if (parser.isSet(QStringLiteral("stats"))) {
        // From the first request as it left; a row listed before it (a
        // camera that answered an earlier search late) counts as at once.
        const qint64 lastRowMs = lastNewRowMs < 0 || firstRequestMs < 0
                                     ? -1
                                     : std::max<qint64>(0, lastNewRowMs - firstRequestMs);
        std::cerr << "cameras " << model.rowCount() << "\nfirst_request_to_last_new_row_ms "
                  << lastRowMs << "\nsearch_ms " << searchMs << '\n';
        WriteCardStats(std::cerr, sender);
    }
    return stop.signal() != 0 ? stop.exitCode() : kExitDone;
}

}  // namespace velmora::cli
