#include "cli/watch_command.h"

#include <unistd.h>

#include <functional>
#include <iostream>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "cameras/camera_watch.h"
#include "cli/answer_intake.h"
#include "cli/command_line.h"
#include "cli/event_writer.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/search_command.h"
#include "cli/stop_signals.h"
#include "cli/watch_events.h"
#include "cli/watch_onvif.h"
#include "cli/watch_output.h"
#include "net/millisecond_ticks.h"
#include "net/transport.h"

namespace velmora::cli {
namespace {

// Events waiting for a slow reader: a whole site appearing at once fits, and
// so many bytes at most however long its lines.
constexpr std::size_t kQueuedEvents = 20'000;
constexpr std::size_t kQueuedBytes = 8 * 1024 * 1024;
// Answers waiting to be judged, and judged per turn of the event loop: a
// flood can neither fill the memory nor keep a stop signal waiting.
constexpr std::size_t kWaitingAnswers = 32'768;
constexpr std::size_t kAnswersPerTurn = 2'048;
// What is still queued when the watch ends gets this long to be read.
constexpr std::chrono::milliseconds kFinishTime{2000};
// How often silence is judged: often enough that a camera is reported gone
// soon after --left-after, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kLongestSweep{250};

struct WatchSettings {
    LocalAddressSource source = LocalAddressSource::AllInterfaces();
    std::chrono::milliseconds interval{1000};
    std::chrono::milliseconds leftAfter{10'000};
    WatchLimits limits;
    std::optional<std::chrono::milliseconds> runFor;
    WatchFormat format = WatchFormat::kJsonLines;
    bool adminMode = false;
    WatchOnvifOptions onvif;
};

std::optional<std::string> ReadWatchSettings(const QCommandLineParser& parser,
                                             WatchSettings& settings) {
    if (auto stray = StrayWords(parser, 0)) {
        return stray;
    }
    std::int64_t maxCameras = 0;
    if (auto error =
            ReadMilliseconds(parser, QStringLiteral("interval-ms"), settings.interval, 1, 60'000)) {
        return error;
    }
    if (auto error =
            ReadMilliseconds(parser, QStringLiteral("left-after"), settings.leftAfter, 2)) {
        return error;
    }
    if (auto error =
            ReadInRange(parser, QStringLiteral("max-cameras"), 1, 10'000'000, maxCameras)) {
        return error;
    }
    settings.limits.maxCameras = static_cast<std::size_t>(maxCameras);
    if (auto error =
            ReadMilliseconds(parser, QStringLiteral("forget-after"), settings.limits.forgetAfter)) {
        return error;
    }
    // Silence shorter than the pause between requests would make every camera
    // leave between two answers.
    if (settings.leftAfter <= settings.interval) {
        return "--left-after (" + std::to_string(settings.leftAfter.count()) +
               ") must be longer than " + "--interval-ms (" +
               std::to_string(settings.interval.count()) + ")";
    }
    if (auto error = ReadOptionalMilliseconds(parser, QStringLiteral("for"), settings.runFor)) {
        return error;
    }
    if (!ParseWatchFormat(parser.value(QStringLiteral("format")).toStdString(), settings.format)) {
        return std::string("--format takes jsonl or table");
    }
    settings.adminMode = parser.isSet(QStringLiteral("admin"));
    if (auto error = ReadCardOptions(parser, settings.source)) {
        return error;
    }
    return ReadWatchOnvif(parser, settings.leftAfter, settings.limits, settings.onvif);
}

}  // namespace

int RunWatchCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Searches until stopped, acknowledging no camera, and prints one line per event: "
        "appeared, changed, left, back, conflict, conflict_cleared, overflow, directory_full. "
        "Ends with exit 0 on SIGINT, SIGTERM, SIGHUP or --for, and writes a summary to stderr."));
    AddCommandOptions(parser, CliCommand::kWatch);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("watch"))) {
        return *exit;
    }
    WatchSettings settings;
    if (const auto error = ReadWatchSettings(parser, settings)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return kExitBadUsage;
    }
    StopSignals stopSignals;
    SendSocket sender(settings.source);
    if (const auto error = sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }

    CameraWatch watch(settings.leftAfter, settings.limits);
    EventWriter writer(STDOUT_FILENO, kQueuedEvents, kQueuedBytes);
    EventStream stream(writer, watch, settings.format, settings.adminMode);
    if (settings.format == WatchFormat::kTable) {
        writer.Push(WatchTableHeader());
    }
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return CameraWatch::Clock(clock.elapsed()); };
    std::vector<WatchEvent> events;
    LocalCards cards = sender.Cards().cards;
    watch.SetLocalCards(cards, events);

    QEventLoop loop;
    int exitCode = kExitDone;
    QObject context;
    Receiver receiver;
    const auto failure = [&](const std::string& message) {
        QMetaObject::invokeMethod(
            &context,
            [&, message] {
                std::cerr << message << '\n';
                exitCode = kExitBadUsage;
                loop.quit();
            },
            Qt::QueuedConnection);
    };
    AnswerIntake intake(kWaitingAnswers);
    ReceivedAnswers turn;
    // The search requests sent so far: the round an answer came in, by which
    // two devices answering as one MAC are told from one that moved.
    std::uint64_t requestsSent = 0;
    std::function<void()> judge = [&] {
        const bool more = intake.Take(kAnswersPerTurn, turn);
        events.clear();
        const CameraWatch::Clock at = now();
        for (std::size_t i = 0; i < turn.packets.size(); ++i) {
            const Ipv4Address source = i < turn.sources.size() ? turn.sources[i] : Ipv4Address{};
            watch.TakeAnswer(turn.packets[i], {turn.cards[i], source, requestsSent}, at, events);
        }
        stream.Put(events);
        if (more) {
            QMetaObject::invokeMethod(&context, judge, Qt::QueuedConnection);
        }
    };
    const auto taken = [&](ReceivedAnswers&& batch) {
        if (intake.Put(std::move(batch))) {
            QMetaObject::invokeMethod(&context, judge, Qt::QueuedConnection);
        }
    };
    if (const auto error = receiver.StartReceiver(taken, kAnswerPort, failure)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    if (receiver.following()) {
        std::cerr << "velmora-cli watch: another program holds port " << kAnswerPort
                  << "; taking the answers it shares\n";
    }

    // ONVIF devices by the same rules, each presence judged as it comes.
    WatchOnvif onvif(settings.source, std::move(settings.onvif), [&](const OnvifSighting& seen) {
        OnvifSighting sighting = seen;
        sighting.round = requestsSent;
        events.clear();
        watch.TakeOnvif(sighting, now(), events);
        stream.Put(events);
    });
    QTimer requests;
    requests.setInterval(settings.interval);
    const auto search = [&] {
        onvif.ProbeNow();
        if (const auto error =
                sender.SendPacket(SearchPacket::MakeSearchRequest(MillisecondTicks()))) {
            std::cerr << *error << '\n';
        }
        ++requestsSent;
        // Cards come and go while a watch runs; the flags follow them.
        if (const LocalCards& latest = sender.Cards().cards; latest.chosen != cards.chosen) {
            cards = latest;
            events.clear();
            watch.SetLocalCards(cards, events);
            stream.Put(events);
        }
    };
    QObject::connect(&requests, &QTimer::timeout, &context, search);
    QTimer sweep;
    sweep.setInterval(std::min(kLongestSweep, settings.leftAfter / 4));
    QObject::connect(&sweep, &QTimer::timeout, &context, [&] {
        events.clear();
        watch.Sweep(now(), events);
        stream.Put(events);
        if (writer.failed()) {
            loop.quit();  // nobody reads any more
        }
    });
    QTimer runFor;
    runFor.setSingleShot(true);
    if (settings.runFor) {
        QObject::connect(&runFor, &QTimer::timeout, &loop, &QEventLoop::quit);
        runFor.start(*settings.runFor);
    }
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
    onvif.Start();
    search();
    requests.start();
    sweep.start();
    stopSignals.Poll();
    if (stopSignals.signal() == 0) {
        loop.exec();
    }
    requests.stop();
    sweep.stop();
    receiver.StopReceiver();
    onvif.Stop();
    stream.Close();
    if (!writer.Finish(kFinishTime) && !writer.failed()) {
        std::cerr << "velmora-cli watch: the reader did not take the last events within "
                  << kFinishTime.count() << " ms\n";
    }
    stream.WriteSummary(std::cerr, intake.dropped());
    onvif.WriteSummary(std::cerr);
    return exitCode;
}

}  // namespace velmora::cli
