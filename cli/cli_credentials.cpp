#include "cli/cli_credentials.h"

#include <iostream>

#include "cli/password_input.h"
#include "net/holding_secrets.h"
#include "onvif/fixed_credentials.h"
#include "onvif/keyring_entry.h"

namespace velmora::cli {
namespace {

CredentialsOrError Error(std::string message) {
    return CredentialsOrError(std::in_place_index<1>, std::move(message));
}

CredentialsOrError Source(std::unique_ptr<onvif::CredentialSource> source) {
    return CredentialsOrError(std::in_place_index<0>, std::move(source));
}

std::unique_ptr<onvif::CredentialSource> KeyringSource(const CredentialInputs& inputs) {
    auto keyring = std::make_unique<onvif::KeyringCredentials>(inputs.keyring);
    keyring->setNoticeHandler([say = inputs.say](const std::string& line) {
        if (say) {
            say(line);
        } else {
            std::cerr << "velmora-cli: " << line << '\n';
        }
    });
    return keyring;
}

}  // namespace

CredentialsOrError CredentialsFromOptions(const QCommandLineParser& parser,
                                          const CredentialInputs& inputs) {
    const bool hasUser = parser.isSet(QStringLiteral("username"));
    const bool fromFile = parser.isSet(QStringLiteral("password-file"));
    const bool fromStdin = parser.isSet(QStringLiteral("password-stdin"));
    if (fromFile && fromStdin) {
        return Error("give --password-file or --password-stdin, not both");
    }
    if (!hasUser) {
        if (fromFile || fromStdin) {
            return Error(std::string(fromFile ? "--password-file" : "--password-stdin") +
                         " needs --username");
        }
        if (parser.isSet(QStringLiteral("no-keyring"))) {
            return Source(std::make_unique<onvif::NoCredentials>());
        }
        return Source(KeyringSource(inputs));
    }
    const std::string user = parser.value(QStringLiteral("username")).toStdString();
    if (user.empty()) {
        return Error("--username takes a user name");
    }
    if (!fromFile && !fromStdin) {
        return Error(
            "--username needs --password-file F or --password-stdin (a password is never an "
            "argument, which others can see)");
    }
    if (auto refused = HoldingSecrets()) {
        return Error(*refused);
    }
    PasswordRead read =
        fromFile ? ReadPasswordFile(parser.value(QStringLiteral("password-file")).toStdString())
                 : ReadPasswordLine(inputs.stdinFd, inputs.promptFd);
    if (read.index() == kPasswordRefused) {
        return Error(std::get<kPasswordRefused>(read));
    }
    std::string& password = std::get<kReadPassword>(read);
    auto source = std::make_unique<onvif::FixedCredentials>(onvif::Credential(user, password));
    onvif::ScrubText(password);
    return Source(std::move(source));
}

}  // namespace velmora::cli
