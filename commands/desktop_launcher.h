#pragma once

#include "commands/launcher.h"

namespace velmora {

// The system's browser through the desktop, and `ip neigh flush all` started
// with an argument list (no shell), neither waited for.
class DesktopLauncher final : public Launcher {
  public:
    void OpenWebPage(const QString& address) override;
    void FlushArpCache() override;
};

}  // namespace velmora
