#pragma once

#include <optional>
#include <set>

#include "commands/command_prompts.h"
#include "onvif/credentials.h"
#include "onvif/keyring_credentials.h"

namespace velmora {

// The window's logins: a camera's own login in the keyring, else the one
// the operator entered this run, else the keyring's default. The cameras
// that refuse or need a login are counted per search, and the login dialog
// is offered once a search for all of them, not once a camera.
class WindowCredentials final : public onvif::CredentialSource {
  public:
    WindowCredentials(onvif::KeyringCredentials& keyring, CommandPrompts& prompts);

    void Lookup(const std::optional<MacAddress>& mac, Answer answer) override;
    void Refused(const std::optional<MacAddress>& mac) override;
    // A camera that answered "not authorized" without a login to try.
    void NeedsLogin(const std::optional<MacAddress>& mac) { Refused(mac); }

    // A new search: the count starts again and the dialog may be offered again.
    void StartSearch();
    // When cameras need a login and the dialog has not been offered this
    // search: offers it. True when the operator entered a login (the search
    // may then describe those cameras again).
    bool OfferLogin();
    int camerasNeedingLogin() const;

  private:
    onvif::KeyringCredentials& m_keyring;
    CommandPrompts& m_prompts;
    std::optional<onvif::Credential> m_entered;
    std::set<MacAddress> m_needing;
    std::optional<MacAddress> m_firstNeeding;
    int m_needingWithoutMac = 0;
    bool m_offered = false;
};

}  // namespace velmora
