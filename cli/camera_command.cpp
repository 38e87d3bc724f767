#include "cli/camera_command.h"

#include <algorithm>
#include <iostream>

#include <QEventLoop>

#include "browser/camera_requests.h"
#include "cameras/camera_columns.h"
#include "cli/cli_journal.h"
#include "cli/command_line.h"
#include "cli/option_readers.h"
#include "cli/option_tables.h"
#include "cli/update_command.h"
#include "operations/repeated_requests.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

enum class CommandKind { kDhcp, kAutoIp, kReboot, kFactory };

constexpr CliCommand OptionsOf(CommandKind kind) {
    switch (kind) {
        case CommandKind::kDhcp:
            return CliCommand::kDhcp;
        case CommandKind::kAutoIp:
            return CliCommand::kAutoIp;
        case CommandKind::kReboot:
            return CliCommand::kReboot;
        case CommandKind::kFactory:
            return CliCommand::kFactoryReset;
    }
    return CliCommand::kReboot;
}

int RunSimpleCommand(const QStringList& arguments, const QString& name, const QString& description,
                     CommandKind kind) {
    const bool takesOnOff = kind == CommandKind::kDhcp || kind == CommandKind::kAutoIp;
    const bool waitsForReturn = !takesOnOff;
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    AddCommandOptions(parser, OptionsOf(kind));
    if (takesOnOff) {
        parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The new state."));
    }
    if (const auto exit = ParseCommandLine(parser, arguments, name,
                                           takesOnOff ? QStringLiteral("on|off") : QString())) {
        return *exit;
    }
    CameraCommandOptions options;
    std::chrono::milliseconds backWithin{0};
    bool on = false;
    auto usageError = StrayWords(parser, takesOnOff ? 1 : 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError && waitsForReturn) {
        usageError = ReadMilliseconds(parser, QStringLiteral("back-within-ms"), backWithin);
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
    run.backWithin = backWithin;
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
    // A light search proves Velmora's own cameras; asking every ONVIF device
    // again each round would repeat its login (a wrong one too) every time.
    timing.onvifCredentials.reset();
    return timing;
}

std::optional<std::string> ReadCameraCommandOptions(const QCommandLineParser& parser,
                                                    CameraCommandOptions& options) {
    if (const auto error = ReadSearchSettings(parser, options.settings)) {
        return error;
    }
    if (const auto error = ReadOutputFormat(parser, options.format)) {
        return error;
    }
    if (const auto error = ReadMacs(parser, options.macs)) {
        return error;
    }
    if (options.macs.empty()) {
        return "name at least one camera with --mac";
    }
    return std::nullopt;
}

// There is no wait for a return here: the flag is judged from one search after the requests.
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

// Takes no on or off word. Unless --back-within-ms says otherwise, the wait is 180000 ms, three
// minutes, for all named cameras together.
int RunRebootCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("reboot"),
        QStringLiteral("Reboots the named cameras, as REBOOT does, then searches lightly until "
                       "each answers with a run time shorter than the time since the request "
                       "(verified), or --back-within-ms passes (not back when it never "
                       "answered). Answers without a run time cannot show a restart."),
        CommandKind::kReboot);
}

// Shares the path of reboot from parsing to the final verdict and differs in the kind given to
// RestartOrder, so a change to the waiting loop affects both.
int RunFactoryResetCommand(const QStringList& arguments) {
    return RunSimpleCommand(
        arguments, QStringLiteral("factory-reset"),
        QStringLiteral("Resets the named cameras to their factory settings, as FACTORY does, then "
                       "searches lightly until each answers restarted (a factory set reboots "
                       "the camera), or --back-within-ms passes."),
        CommandKind::kFactory);
}

}  // namespace velmora::cli
