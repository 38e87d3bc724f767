#include "app/display_check.h"

#include <QStringList>

namespace velmora {
namespace {

bool IsSet(const QProcessEnvironment& environment, const char* name) {
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

}  // namespace

std::optional<std::string> MissingDisplay(const QProcessEnvironment& environment,
                                          const QString& platform, const QString& display) {
    const bool x11 = !display.isEmpty() || IsSet(environment, "DISPLAY");
    const QString chosen =
        platform.isEmpty() ? environment.value(QStringLiteral("QT_QPA_PLATFORM")) : platform;
    if (chosen.isEmpty()) {
        if (x11 || IsSet(environment, "WAYLAND_DISPLAY")) {
            return std::nullopt;
        }
        return "no display (DISPLAY and WAYLAND_DISPLAY are unset); velmora-cli search finds "
               "the cameras without one";
    }
    // Qt tries the platforms of a list in turn; each may carry ":arguments".
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (entry.section(QLatin1Char(':'), 0, 0) != QLatin1String("xcb") || x11) {
            return std::nullopt;
        }
    }
    return "no display (the platform " + chosen.toStdString() +
           " needs DISPLAY, which is unset); velmora-cli search finds the cameras without one";
}

}  // namespace velmora
