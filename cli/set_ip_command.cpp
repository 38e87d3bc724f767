#include "cli/set_ip_command.h"

#include <iostream>
#include <map>

#include "browser/camera_columns.h"
#include "cli/camera_command.h"
#include "commands/ip_assignment.h"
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
IpChangeAnswer AnswerDialog(const SetIpOptions& options, const SearchPacket& record) {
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
    return {edited, options.continuous};
}

}  // namespace

int RunSetIpCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gives the named cameras new addresses, as IP-CHANGE does, then searches again and "
        "checks that each camera answers with its new address."));
    parser.addHelpOption();
    AddCameraCommandOptions(parser);
    parser.addOption({QStringLiteral("ip"),
                      QStringLiteral("The address (with several cameras, the first one)."),
                      QStringLiteral("A.B.C.D")});
    parser.addOption({QStringLiteral("continuous"),
                      QStringLiteral("Several cameras: consecutive addresses in list order.")});
    parser.addOption(
        {QStringLiteral("static"), QStringLiteral("Several cameras: all the same address.")});
    parser.addOption(
        {QStringLiteral("gateway"), QStringLiteral("The gateway."), QStringLiteral("A.B.C.D")});
    parser.addOption({QStringLiteral("netmask"), QStringLiteral("The net mask (one camera)."),
                      QStringLiteral("A.B.C.D")});
    parser.addOption({QStringLiteral("dns1"), QStringLiteral("The first DNS server (one camera)."),
                      QStringLiteral("A.B.C.D")});
    parser.addOption({QStringLiteral("dns2"), QStringLiteral("The second DNS server (one camera)."),
                      QStringLiteral("A.B.C.D")});
    parser.process(arguments);

    CameraCommandOptions options;
    if (const auto error = ReadCameraCommandOptions(parser, options)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return 2;
    }
    SetIpOptions setIp;
    if (const auto error = ReadSetIpOptions(parser, options.macs.size(), setIp)) {
        std::cerr << "velmora-cli: " << *error << '\n';
        return 2;
    }

    CommandLinePrompts prompts;
    prompts.ipChange = [&setIp](int, const SearchPacket& record) {
        return AnswerDialog(setIp, record);
    };
    std::vector<std::pair<MacAddress, Ipv4Address>> expected;  // list order
    CameraCommandSteps steps;
    steps.command = Command::kIpChange;
    steps.beforeButton = [&](const CameraList& cameras, const std::vector<std::size_t>& rows) {
        const auto addresses = AssignAddresses(setIp.ip, rows.size(), setIp.continuous);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            expected.emplace_back(cameras.row(rows[k]).record.macAddress(), addresses[k]);
        }
    };
    steps.afterSearch = [&](const CameraList& cameras) {
        int verdict = 0;
        for (const auto& [mac, address] : expected) {
            const std::size_t row = cameras.FindByMac(mac);
            std::cout << FormatMacColumn(mac) << ' ' << FormatDottedAddress(address) << ' ';
            if (row == CameraList::npos) {
                std::cout << "missing\n";
                verdict = 1;
            } else if (cameras.row(row).record.ipAddress() != address) {
                std::cout << "wrong " << FormatDottedAddress(cameras.row(row).record.ipAddress())
                          << '\n';
                verdict = 1;
            } else {
                std::cout << "ok\n";
            }
        }
        return verdict;
    };
    return RunCameraCommand(options, prompts, steps);
}

}  // namespace velmora::cli
