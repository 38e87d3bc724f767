#pragma once

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include <QCommandLineParser>

#include "onvif/credentials.h"
#include "onvif/keyring_credentials.h"

namespace velmora::cli {

// Where a command reads the password and says what the keyring told it.
struct CredentialInputs {
    int stdinFd = STDIN_FILENO;
    int promptFd = STDERR_FILENO;
    onvif::KeyringLimits keyring = {};
    // The keyring's one line, when it does not answer; to stderr unless set.
    std::function<void(const std::string&)> say = {};
};

// The ONVIF logins the search options name: --username with --password-file
// or --password-stdin for every camera, else the keyring (none with
// --no-keyring). The message (bad usage, exit 2) when the options do not fit
// or the password cannot be read.
using CredentialsOrError = std::variant<std::unique_ptr<onvif::CredentialSource>, std::string>;
CredentialsOrError CredentialsFromOptions(const QCommandLineParser& parser,
                                          const CredentialInputs& inputs = {});

}  // namespace velmora::cli
