#pragma once

#include <optional>
#include <string>

#include <QCommandLineParser>

#include "browser/search_cycle.h"

namespace velmora::cli {

// ONVIF discovery beside the search unless --no-onvif: the WS-Discovery port
// and the logins (--username with a password file or stdin, else the
// keyring). On a bad value or a password that cannot be read, the message.
std::optional<std::string> ReadOnvifSettings(const QCommandLineParser& parser,
                                             SearchTiming& timing);

}  // namespace velmora::cli
