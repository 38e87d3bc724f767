#include "app/display_check.h"

#include <QStringList>

namespace velmora {
namespace {

bool IsSet(const QProcessEnvironment& environment, const char* name) {
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

DisplayTarget X11Target(const QProcessEnvironment& environment, const QString& display) {
    if (!display.isEmpty()) {
        return {DisplayServer::kX11, display.toStdString(), "-display"};
    }
    return {DisplayServer::kX11, environment.value(QStringLiteral("DISPLAY")).toStdString(),
            "DISPLAY"};
}

DisplayTarget WaylandTarget(const QProcessEnvironment& environment) {
    // The client library's own default when the variable is unset.
    const QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    return {DisplayServer::kWayland, name.isEmpty() ? "wayland-0" : name.toStdString(),
            "WAYLAND_DISPLAY"};
}

std::string TargetText(const DisplayTarget& target) {
    const std::string kind = target.server == DisplayServer::kX11 ? "X" : "Wayland";
    if (target.name.empty()) {
        return "the " + kind + " display (" + target.source + " is unset)";
    }
    return "the " + kind + " display " + target.name + " (" + target.source + ")";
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

std::vector<DisplayTarget> DisplayTargets(const QProcessEnvironment& environment,
                                          const QString& platform, const QString& display) {
    if (IsSet(environment, "WAYLAND_SOCKET")) {
        return {};
    }
    const QString chosen =
        platform.isEmpty() ? environment.value(QStringLiteral("QT_QPA_PLATFORM")) : platform;
    std::vector<DisplayTarget> targets;
    if (chosen.isEmpty()) {
        // Qt tries Wayland first when a compositor is named, then X11.
        if (IsSet(environment, "WAYLAND_DISPLAY")) {
            targets.push_back(WaylandTarget(environment));
        }
        if (!display.isEmpty() || IsSet(environment, "DISPLAY")) {
            targets.push_back(X11Target(environment, display));
        }
        return targets;
    }
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb")) {
            targets.push_back(X11Target(environment, display));
        } else if (name.startsWith(QLatin1String("wayland"))) {
            targets.push_back(WaylandTarget(environment));
        } else {
            return {};
        }
    }
    return targets;
}

std::optional<std::string> UnreachableDisplay(
    const std::vector<DisplayTarget>& targets,
    const std::function<bool(const DisplayTarget&)>& answers) {
    if (targets.empty()) {
        return std::nullopt;
    }
    std::string names;
    for (const DisplayTarget& target : targets) {
        if (answers(target)) {
            return std::nullopt;
        }
        names += (names.empty() ? "" : " nor ") + TargetText(target);
    }
    return "cannot connect to " + names + "; velmora-cli search finds the cameras without one";
}

}  // namespace velmora
