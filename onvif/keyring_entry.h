#pragma once

#include <optional>
#include <string>

#include "onvif/credentials.h"
#include "protocol/search_packet.h"

namespace velmora::onvif {

// The keyring's service name for every Velmora login.
inline constexpr char kKeyringService[] = "velmora";

// "onvif/default", or "onvif/" and the MAC in lower case with colons.
std::string KeyringKey(const std::optional<MacAddress>& mac);

// A login as the keyring stores it: a small JSON object with the user name
// and the password. The text holds the secret: the caller scrubs it.
std::string EncodeLogin(const Credential& login);
// Nothing for a value that is not such an object or names no user.
std::optional<Credential> DecodeLogin(const std::string& stored);

// Overwrites a buffer that held a secret before it is freed.
void ScrubText(std::string& text);

}  // namespace velmora::onvif
