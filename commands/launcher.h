#pragma once

#include <QString>

namespace velmora {

// The programs the commands start. Neither is waited for, and neither result
// is looked at.
class Launcher {
  public:
    virtual ~Launcher() = default;

    // Opens the camera's web page, "http://" + address + ":" + port, in a browser.
    virtual void OpenWebPage(const QString& address) = 0;
    // Flushes the system's neighbour (ARP) cache before a MAC change.
    virtual void FlushArpCache() = 0;
};

}  // namespace velmora
