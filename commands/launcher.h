#pragma once

#include <QString>

namespace velmora {

// The programs the commands start. Neither is waited for, and neither result
// is looked at; whether a browser is there to open a page is asked first.
class Launcher {
  public:
    virtual ~Launcher() = default;

    // Whether this PC has a web browser set up to open the pages. Asked before
    // opening any: once the desktop's opener starts, nothing tells whether a
    // browser followed.
    virtual bool WebBrowserSetUp() = 0;
    // Opens the camera's web page, "http://" + address + ":" + port, in a browser.
    virtual void OpenWebPage(const QString& address) = 0;
    // Flushes the system's neighbour (ARP) cache before a MAC change.
    virtual void FlushArpCache() = 0;
};

}  // namespace velmora
