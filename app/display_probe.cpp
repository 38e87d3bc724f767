#include "app/display_probe.h"

#include <cstdlib>

#include <wayland-client.h>
#include <xcb/xcb.h>

namespace velmora {

bool X11DisplayAnswers(const std::string& display) {
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    // A failed connection is an object too, and freed the same way.
    xcb_disconnect(connection);
    return answers;
}

bool WaylandDisplayAnswers(const std::string& display) {
    // A relative name lives in the runtime directory; without one the library
    // would fail anyway, after a log line of its own on stderr.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!display.starts_with('/') && (runtime == nullptr || *runtime == '\0')) {
        return false;
    }
    wl_display* connection = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (connection == nullptr) {
        return false;
    }
    wl_display_disconnect(connection);
    return true;
}

}  // namespace velmora
