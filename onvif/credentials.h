#pragma once

#include <functional>
#include <optional>
#include <string>

#include "protocol/search_packet.h"

namespace velmora::onvif {

// A login for ONVIF devices. The password is held only here and in the
// requests it signs: never logged, printed, journaled or reported.
struct Credential {
    std::string username;
    std::string password;
    // Scrubs the password when dropped.
    ~Credential();
    Credential() = default;
    Credential(std::string user, std::string secret);
    Credential(const Credential&);
    Credential& operator=(const Credential&);
};

// Where the describer asks for a login: the CLI's file or stdin, the
// keyring, the window's dialog. The answer may come later (the keyring is
// asked on D-Bus), so it is a callback; nullopt: none known. `mac` is the
// device's MAC when known (a login per MAC wins over the default).
class CredentialSource {
  public:
    virtual ~CredentialSource() = default;
    using Answer = std::function<void(std::optional<Credential>)>;
    virtual void Lookup(const std::optional<MacAddress>& mac, Answer answer) = 0;
    // A device refused the login it was given: the window may ask the user.
    virtual void Refused(const std::optional<MacAddress>& mac) { (void)mac; }
};

}  // namespace velmora::onvif
