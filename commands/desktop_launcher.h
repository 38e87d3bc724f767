#pragma once

#include "commands/launcher.h"

namespace velmora {

// The system's browser through the desktop, once `xdg-settings` names one, and
// `ip neigh flush all`, each started with an argument list (no shell); only
// the question for the browser is waited for.
class DesktopLauncher final : public Launcher {
  public:
    bool WebBrowserSetUp() override;
    void OpenWebPage(const QString& address) override;
    void FlushArpCache() override;
};

}  // namespace velmora
