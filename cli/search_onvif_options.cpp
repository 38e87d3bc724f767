#include "cli/search_onvif_options.h"

#include <variant>

#include "cli/cli_credentials.h"
#include "cli/command_line.h"

namespace velmora::cli {

std::optional<std::string> ReadOnvifSettings(const QCommandLineParser& parser,
                                             SearchTiming& timing) {
    std::int64_t port = 0;
    if (auto error = ReadInRange(parser, QStringLiteral("onvif-port"), 1, 65535, port)) {
        return error;
    }
    timing.onvif.probePort = static_cast<std::uint16_t>(port);
    timing.onvif.listenPort = static_cast<std::uint16_t>(port);
    // Read even with --no-onvif, so a wrong password file is said either way.
    CredentialsOrError credentials = CredentialsFromOptions(parser);
    if (auto* error = std::get_if<std::string>(&credentials)) {
        return *error;
    }
    if (parser.isSet(QStringLiteral("no-onvif"))) {
        timing.onvifCredentials.reset();
        return std::nullopt;
    }
    timing.onvifCredentials =
        std::move(std::get<std::unique_ptr<onvif::CredentialSource>>(credentials));
    return std::nullopt;
}

}  // namespace velmora::cli
