#include "cli/set_ip_command.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "cameras/camera_columns.h"
#include "cli/camera_command.h"
#include "cli/command_line.h"
#include "cli/option_tables.h"
#include "commands/command_checks.h"
#include "commands/command_messages.h"
#include "net/local_addresses.h"
#include "operations/address_guard.h"
#include "operations/ip_assignment.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

struct SetIpOptions {
    Ipv4Address ip{};
    bool continuous = false;
    bool modeGiven = false;
    std::optional<Ipv4Address> gateway;
    std::optional<Ipv4Address> netMask;
    std::optional<Ipv4Address> dns1;
    std::optional<Ipv4Address> dns2;
};

std::optional<std::string> ReadAddress(const QCommandLineParser& parser, const char* name,
                                       std::optional<Ipv4Address>& out) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    const std::string text = parser.value(option).toStdString();
    out = ParseStrictAddress(text);
    if (!out) {
        return "--" + std::string(name) + " takes a dotted address, not '" + text + "'";
    }
    return std::nullopt;
}

std::optional<std::string> ReadSetIpOptions(const QCommandLineParser& parser,
                                            std::size_t cameraCount, SetIpOptions& options) {
    std::optional<Ipv4Address> ip;
    for (const auto& [name, field] :
         {std::pair{"ip", &ip}, std::pair{"gateway", &options.gateway},
          std::pair{"netmask", &options.netMask}, std::pair{"dns1", &options.dns1},
          std::pair{"dns2", &options.dns2}}) {
        if (const auto error = ReadAddress(parser, name, *field)) {
            return error;
        }
    }
    if (!ip) {
        return "set-ip needs --ip";
    }
    options.ip = *ip;
    const bool continuous = parser.isSet(QStringLiteral("continuous"));
    const bool fixed = parser.isSet(QStringLiteral("static"));
    if (continuous && fixed) {
        return "--continuous and --static exclude each other";
    }
    if (cameraCount >= 2) {
        if (!continuous && !fixed) {
            return "with several cameras say --continuous or --static";
        }
        // With several cameras only the address and the gateway are sent;
        // anything else would be dropped without a word.
        if (options.netMask || options.dns1 || options.dns2) {
            return "--netmask, --dns1 and --dns2 apply to one camera only";
        }
    }
    options.continuous = cameraCount >= 2 && continuous;
    return std::nullopt;
}

// The dialog as the options fill it: the first camera's values, with the
// fields given replaced.
SearchPacket EditedRecord(const SetIpOptions& options, const SearchPacket& record) {
    IpSetupTexts texts = IpSetupTextsOf(record);
    texts.ipAddress = FormatDottedAddress(options.ip);
    auto replace = [](std::string& field, const std::optional<Ipv4Address>& value) {
        if (value) {
            field = FormatDottedAddress(*value);
        }
    };
    replace(texts.gateway, options.gateway);
    replace(texts.netMask, options.netMask);
    replace(texts.dns1, options.dns1);
    replace(texts.dns2, options.dns2);
    SearchPacket edited = record;
    ApplyIpSetup(edited, texts);
    return edited;
}

}  // namespace

int RunSetIpCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gives the named cameras new addresses, as IP-CHANGE does, then searches again and "
        "checks that each camera answers with the address, gateway, net mask and DNS it was "
        "given."));
    AddCommandOptions(parser, CliCommand::kSetIp);
    if (const auto exit = ParseCommandLine(parser, arguments, QStringLiteral("set-ip"))) {
        return *exit;
    }

    CameraCommandOptions options;
    SetIpOptions setIp;
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, options);
    }
    if (!usageError) {
        usageError = ReadSetIpOptions(parser, options.macs.size(), setIp);
    }
    if (usageError) {
        std::cerr << "velmora-cli: " << *usageError << '\n';
        return kExitBadUsage;
    }

    OperationRun run;
    run.makeOrder = [&setIp](const std::vector<SearchPacket>& named,
                             std::string& refusal) -> std::optional<OperationOrder> {
        // The window's check: a camera with DHCP on would take its address back.
        if (std::any_of(named.begin(), named.end(),
                        [](const SearchPacket& record) { return record.hasModeFlag(MODE_DHCP); })) {
            refusal = std::string(kDhcpModeOnMessage);
            return std::nullopt;
        }
        OperationOrder order =
            IpChangeOrder(named, EditedRecord(setIp, named.front()), setIp.continuous);
        // Each camera's own address is judged: a run of addresses may end on an
        // unusable one. Every interface counts, not only those searched on.
        const std::vector<Ipv4Address> thisPc = AllLocalAddresses().addresses;
        if (auto unusable = IpChangeRefusal(order, thisPc)) {
            refusal = std::move(*unusable);
            return std::nullopt;
        }
        return order;
    };
    const bool probe = !parser.isSet(QStringLiteral("no-address-check"));
    run.checkOrder = [probe](const OperationOrder& order, const CameraDirectory& listed,
                             int stopFd) -> std::unordered_map<std::uint64_t, std::string> {
        const std::vector<AddressMove> moves = MovesOf(order);
        // Another listed camera's address is never given, probe or not.
        std::unordered_map<std::uint64_t, std::string> refusals;
        for (AddressConflict& conflict : ListedAddressConflicts(moves, ListedAddresses(listed))) {
            refusals.emplace(MacKey(conflict.camera), std::move(conflict.text));
        }
        if (!refusals.empty() || !probe) {
            return refusals;
        }
        std::vector<MacAddress> macs;
        for (const DirectoryCamera& camera : listed.cameras()) {
            macs.push_back(camera.mac());
        }
        // The probe may take up to 1.5 s: say why nothing happens meanwhile.
        std::cerr << "velmora-cli: checking that no other device answers for the new "
                     "addresses\n";
        ProbeOptions probing;
        probing.stopFd = stopFd;  // a stop signal ends the probe at once
        AddressGuardResult guard = GuardNewAddresses(moves, macs, probing);
        for (const std::string& warning : guard.warnings) {
            std::cerr << "velmora-cli: warning: " << warning << '\n';
        }
        return std::move(guard.refusals);
    };
    // Verified only when no other device answers for the new address.
    run.recheck = &RecheckNewAddresses;
    return RunOperationCommand(options, run);
}

}  // namespace velmora::cli
