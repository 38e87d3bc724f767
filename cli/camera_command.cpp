#include "cli/camera_command.h"

#include <algorithm>
#include <iostream>

#include <QEventLoop>

#include "browser/camera_requests.h"
#include "cameras/camera_columns.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/update_command.h"
#include "operations/repeated_requests.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

constexpr std::int64_t kDefaultBackWithinMs = 180'000;

enum class CommandKind { kDhcp, kAutoIp, kReboot, kFactory };

int RunSimpleCommand(const QStringList& arguments, const QString& name, const QString& description,
                     CommandKind kind) {
    const bool takesOnOff = kind == CommandKind::kDhcp || kind == CommandKind::kAutoIp;
    const bool waitsForReturn = !takesOnOff;
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    AddCameraCommandOptions(parser);
    if (takesOnOff) {
        parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The new state."));
    }
    if (waitsForReturn) {
        parser.addOption({QStringLiteral("back-within-ms"),
                          QStringLiteral("How long each camera has to answer again, 1 to "
                                         "86400000 ms."),
                          QStringLiteral("MS"), QString::number(kDefaultBackWithinMs)});
    }
    if (const auto exit = ParseCommandLine(parser, arguments, name,
                                           takesOnOff ? QStringLiteral("on|off") : QString())) {
        return *exit;
    }
    CameraCommandOptions options;
    std::int64_t backWithinMs = 0;
    bool on = false;
    auto usageError = StrayWords(parser, takesOnOff ? 1 : 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError && waitsForReturn) {
        usageError =
            ReadInRange(parser, QStringLiteral("back-within-ms"), 1, kMaxTimeoutMs, backWithinMs);
    }
    if (!usageError && takesOnOff) {
        const QStringList words = parser.positionalArguments();
        if (words.size() == 1 && words[0] == QStringLiteral("on")) {
            on = true;
        } else if (words.size() == 1 && words[0] == QStringLiteral("off")) {
            on = false;
        } else {
            usageError = "say on or off";
        }
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }
    OperationRun run;
    run.backWithin = std::chrono::milliseconds(backWithinMs);
    run.makeOrder = [kind, on](const std::vector<SearchPacket>& named,
                               std::string&) -> std::optional<OperationOrder> {
        switch (kind) {
            case CommandKind::kDhcp:
                return ModeOrder(OperationKind::kDhcp, named, on);
            case CommandKind::kAutoIp:
                return ModeOrder(OperationKind::kAutoIp, named, on);
            case CommandKind::kReboot:
                return RestartOrder(OperationKind::kReboot, named);
            case CommandKind::kFactory:
                return RestartOrder(OperationKind::kFactoryReset, named);
        }
        return std::nullopt;
    };
    return RunOperationCommand(options, run);
}

}  // namespace

SearchTiming LightTiming(SearchTiming timing) {
    timing.requests = 1;
    timing.grace = std::min(timing.grace, std::chrono::milliseconds(1000));
    timing.untilQuiet.reset();
    return timing;
}

void AddCameraCommandOptions(QCommandLineParser& parser) {
    AddSearchOptions(parser);
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("A camera to act on, by MAC address (repeatable)."),
                      QStringLiteral("MAC")});
    parser.addOption(
        {QStringLiteral("format"),
         QStringLiteral("table, json or csv. json: {\"results\": [...], \"cameras\": [...]}; csv: "
                        "the results alone; progress goes to stderr with json or csv."),
         QStringLiteral("FORMAT"), QStringLiteral("table")});
}

std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options) {
    if (const auto error = ReadSearchSettings(parser, options.settings)) {
        return error;
    }
    if (!ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), options.format)) {
        return "--format takes table, json or csv";
    }
    for (const QString& text : parser.values(QStringLiteral("mac"))) {
        const auto mac = ParseStrictMac(text.toStdString());
        if (!mac) {
            return "'" + text.toStdString() + "' is not a MAC address";
        }
        if (std::find(options.macs.begin(), options.macs.end(), *mac) == options.macs.end()) {
            options.macs.push_back(*mac);
        }
    }
    if (options.macs.empty()) {
        return "name at least one camera with --mac";
    }
    return std::nullopt;
}

int RunDhcpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("dhcp"),
        QStringLiteral("Switches the DHCP client of the named cameras on or off, as DHCP does, "
                       "then searches again and checks each camera's DHCP flag."),
        CommandKind::kDhcp);
}

int RunAutoIpCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("auto-ip"),
        QStringLiteral("Switches the automatic address of the named cameras on or off, as "
                       "AUTO-IP does, then searches again and checks each camera's Auto IP flag."),
        CommandKind::kAutoIp);
}

int RunRebootCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("reboot"),
        QStringLiteral("Reboots the named cameras, as REBOOT does, then searches lightly until "
                       "each answers with a run time shorter than the time since the request "
                       "(verified), or --back-within-ms passes (not back when it never "
                       "answered). Answers without a run time cannot show a restart."),
        CommandKind::kReboot);
}

int RunFactoryResetCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("factory-reset"),
        QStringLiteral("Resets the named cameras to their factory settings, as FACTORY does, then "
                       "searches lightly until each answers restarted (a factory set reboots "
                       "the camera), or --back-within-ms passes."),
        CommandKind::kFactory);
}

}  // namespace velmora::cli
