#pragma once

#include <optional>
#include <string>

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

}  // namespace velmora
