#include "cli/search_command.h"

#include <unistd.h>

#include <iostream>

#include <QEventLoop>

#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/search_figures.h"
#include "cli/search_onvif_options.h"
#include "cli/search_progress.h"

namespace velmora::cli {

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
    if (auto error = ReadInRange(parser, QStringLiteral("requests"), 1, 1000, requests)) {
        return error;
    }
    settings.timing.requests = static_cast<int>(requests);
    if (auto error = ReadMilliseconds(parser, QStringLiteral("interval-ms"),
                                      settings.timing.interval, 1, 60'000)) {
        return error;
    }
    if (auto error = ReadMilliseconds(parser, QStringLiteral("grace-ms"), settings.timing.grace, 0,
                                      600'000)) {
        return error;
    }
    settings.adminMode = parser.isSet(QStringLiteral("admin"));
    if (auto error = ReadCardOptions(parser, settings.source)) {
        return error;
    }
    return ReadOnvifSettings(parser, settings.timing);
}

void WriteCardStats(std::ostream& out, const SendSocket& sender) {
    const LocalCardsResult& cards = sender.Cards();
    out << "cards_searched " << DescribeChosenCards(cards.cards.chosen) << "\ncards_left_out "
        << DescribeLeftOutCards(cards.cards.leftOut) << '\n';
}

void WriteOnvifStats(std::ostream& out, const onvif::OnvifSearchCounts& counts) {
    out << "onvif_described " << counts.described << "\nonvif_not_authorized "
        << counts.notAuthorized << "\nonvif_timed_out " << counts.timedOut
        << "\nonvif_dropped oversized=" << counts.oversized << " doctype=" << counts.doctype
        << " malformed=" << counts.malformed << " foreign=" << counts.foreign << "\nonvif_hello "
        << counts.hellos << "\nonvif_bye " << counts.byes << '\n';
}

CameraIntake::AckSender ReportingAckSender(const SendSocket& sender) {
    return [&sender](const SearchPacket& ack, CardIndex card) {
        if (const auto error = sender.SendPacketOn(ack, card)) {
            std::cerr << *error << '\n';
        }
    };
}

std::optional<std::string> RunSearchCycle(const SendSocket& sender, SearchAnswers& cameras,
                                          const SearchTiming& timing,
                                          const std::function<void(SearchCycle&)>& watch) {
    SearchCycle cycle(sender, cameras, timing);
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
    AddCommandOptions(parser, CliCommand::kSearch);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("search"))) {
        return *exit;
    }

    SearchSettings settings;
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadSearchSettings(parser, settings);
    }
    OutputFormat format{};
    if (!usageError) {
        usageError = ReadOutputFormat(parser, format);
    }
    if (!usageError) {
        usageError = ReadOptionalMilliseconds(parser, QStringLiteral("until-quiet"),
                                              settings.timing.untilQuiet, 1, 600'000);
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }

    StopSignals stop;
    SendSocket sender(settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    CameraIntake model(ReportingAckSender(sender));
    SearchFigures figures;
    std::optional<SearchProgressLine> progress;
    if (!parser.isSet(QStringLiteral("quiet")) && ::isatty(STDERR_FILENO) == 1) {
        progress.emplace(std::cerr);
    }
    std::optional<onvif::OnvifSearchCounts> onvifCounts;
    const auto watch = [&](SearchCycle& cycle) {
        QObject::connect(&cycle, &SearchCycle::searchEnded, &cycle, [&] {
            if (const onvif::OnvifSearchCounts* counts = cycle.onvifCounts()) {
                onvifCounts = *counts;
            }
        });
        figures.Watch(cycle);
        EndSearchOnStop(cycle, stop);
        if (progress) {
            progress->Watch(cycle, model);
        }
    };
    if (const auto error = RunSearchCycle(sender, model, settings.timing, watch)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    figures.End();
    if (progress) {
        progress->Clear();
    }
    WriteCameras(std::cout, model.directory(), settings.adminMode, format);
    if (parser.isSet(QStringLiteral("stats"))) {
        figures.Write(std::cerr, model.cameras().size());
        WriteCardStats(std::cerr, sender);
        if (onvifCounts) {
            WriteOnvifStats(std::cerr, *onvifCounts);
        }
    }
    return stop.signal() != 0 ? stop.exitCode() : kExitDone;
}

}  // namespace velmora::cli
