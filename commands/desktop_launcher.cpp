#include "commands/desktop_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "commands/web_browser_check.h"

namespace velmora {

bool DesktopLauncher::WebBrowserSetUp() {
    return DefaultWebBrowserSetUp();
}

void DesktopLauncher::OpenWebPage(const QString& address) {
    // The result is not looked at: a browser that cannot start says nothing.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void DesktopLauncher::FlushArpCache() {
    // Needs privileges the program may not have; its failure is ignored.
    QProcess::startDetached(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("flush"),
                                                   QStringLiteral("all")});
}

}  // namespace velmora
