#include "commands/web_browser_check.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace velmora {

bool DefaultWebBrowserSetUp(const BrowserQuery& query) {
    QProcess process;
    process.setProgram(query.program);
    process.setArguments(query.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(query.timeoutMs);
    process.start();
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())) ||
        !process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
        // A program that hangs is stopped here rather than left behind.
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace velmora
