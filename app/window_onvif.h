#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "browser/search_cycle.h"
#include "commands/command_prompts.h"
#include "commands/window_credentials.h"
#include "onvif/keyring_credentials.h"

namespace velmora {

// The window's side of ONVIF discovery: the keyring and the logins entered
// this run, the cameras of a search that need a login, and the one login
// dialog a search offers for all of them.
class WindowOnvif final {
  public:
    // What the window does once a search has ended.
    struct AfterSearch {
        bool searchAgain = false;  // a login was entered: describe those cameras with it
        QString status;            // for the status line; empty: nothing to say
    };

    WindowOnvif(CommandPrompts& prompts, std::function<void(const QString&)> notice);
    WindowOnvif(const WindowOnvif&) = delete;
    WindowOnvif& operator=(const WindowOnvif&) = delete;

    // The search's timing with the window's logins when ONVIF is on; as it
    // was when it is off.
    SearchTiming TimingOf(SearchTiming timing,
                          const std::optional<onvif::OnvifSearchTiming>& onvif) const;

    void OnSearchStarted();
    void OnSighting(const OnvifSighting& sighting);
    AfterSearch OnSearchEnded();

  private:
    // Declared first, so it outlives the logins that read it.
    onvif::KeyringCredentials m_keyring;
    // Shared with the search cycle, which the window releases before this.
    std::shared_ptr<WindowCredentials> m_credentials;
};

// "2 ONVIF cameras need a login".
QString NeedLoginStatus(int cameras);

}  // namespace velmora
