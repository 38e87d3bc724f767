#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QProcessEnvironment>
#include <QString>

namespace velmora {

// Why Qt's GUI platform could not open a window here, or nothing when it can
// try: without a display server to reach it aborts the program. `platform`
// and `display` are Qt's -platform and -display options, empty when not given.
// A platform that needs no display server (offscreen, vnc, eglfs...) or one
// chosen by name other than X11 is left to Qt.
std::optional<std::string> MissingDisplay(const QProcessEnvironment& environment,
                                          const QString& platform, const QString& display);

enum class DisplayServer : std::uint8_t { kX11, kWayland };

struct DisplayTarget {
    DisplayServer server;
    // The display's name as Qt will use it; empty for X11 when none is set.
    std::string name;
    // Where the name comes from, for the message: "DISPLAY", "-display"...
    std::string source;

    bool operator==(const DisplayTarget&) const = default;
};

// The display servers Qt's platform will try to open the window on, in its
// order. Empty when nothing is to be probed: the platform needs no display
// server, may fall back to one that needs none, or is handed a Wayland
// connection already open (WAYLAND_SOCKET, which a probe would use up).
std::vector<DisplayTarget> DisplayTargets(const QProcessEnvironment& environment,
                                          const QString& platform, const QString& display);

// The line saying that none of the targets answers, or nothing when one does
// (or there is none). `answers` connects to one target and closes again.
std::optional<std::string> UnreachableDisplay(
    const std::vector<DisplayTarget>& targets,
    const std::function<bool(const DisplayTarget&)>& answers);

}  // namespace velmora
