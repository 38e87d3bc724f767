#include "e2e_support.h"

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

namespace velmora::e2e {

QString ProgramPath(const char* name) {
    return QStringLiteral(VELMORA_BIN_DIR "/") + QString::fromUtf8(name);
}

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         std::chrono::milliseconds timeout, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    ProgramResult result;
    if (!process.waitForStarted()) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        result.err = "timed out\n" + process.readAllStandardError();
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Camsim::Camsim(const QStringList& arguments) {
    // A test that crashes must not leave its cameras answering the next
    // test's searches in the same namespace.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(ProgramPath("velmora-camsim"), arguments);
    if (!m_process.waitForStarted()) {
        m_startError = m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line == "ready") {
                m_ready = true;
                return;
            }
            m_out += line + '\n';
            continue;
        }
        if (m_process.state() == QProcess::NotRunning) {
            break;
        }
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    m_startError = QStringLiteral("camsim did not become ready: ") +
                   QString::fromUtf8(m_process.readAllStandardError());
}

Camsim::~Camsim() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

ProgramResult Camsim::Stop(int signal) {
    ProgramResult result;
    if (m_process.state() == QProcess::NotRunning) {
        return result;
    }
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
        result.err = "did not stop on its signal";
        return result;
    }
    result.crashed = m_process.exitStatus() == QProcess::CrashExit;
    result.exitCode = m_process.exitCode();
    result.out = m_out + m_process.readAllStandardOutput();
    result.err = m_process.readAllStandardError();
    return result;
}

QJsonObject Camsim::StatsOf(const ProgramResult& stopped) {
    const QList<QByteArray> lines = stopped.out.trimmed().split('\n');
    return lines.isEmpty() ? QJsonObject() : ParseObject(lines.last());
}

QJsonObject ParseObject(const QByteArray& line) {
    return QJsonDocument::fromJson(line).object();
}

std::vector<QJsonObject> ParseJsonLines(const QByteArray& text) {
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            objects.push_back(ParseObject(line));
        }
    }
    return objects;
}

std::vector<QJsonObject> ReadJsonLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return ParseJsonLines(file.readAll());
}

QJsonArray OnlyList(const QByteArray& text, const char* key) {
    const QJsonObject document = QJsonDocument::fromJson(text).object();
    if (document.size() != 1) {
        return {};
    }
    return document.value(QString::fromUtf8(key)).toArray();
}

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key)).toString();
}

std::vector<QJsonObject> EventsOf(const std::vector<QJsonObject>& log, const char* event,
                                  const QString& mac) {
    std::vector<QJsonObject> lines;
    for (const QJsonObject& line : log) {
        if (Text(line, "event") == QString::fromUtf8(event) &&
            (mac.isEmpty() || Text(line, "mac") == mac)) {
            lines.push_back(line);
        }
    }
    return lines;
}

int MaxOpenUploads(const std::vector<QJsonObject>& log) {
    int most = 0;
    for (const QJsonObject& line : EventsOf(log, "accept")) {
        most = std::max(most, line.value(QStringLiteral("open_uploads")).toInt());
    }
    return most;
}

CommandDocument ParseCommandDocument(const QByteArray& out, const QStringList& extraKeys) {
    CommandDocument parsed;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.error =
            error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
        return parsed;
    }
    const QJsonObject top = document.object();
    QStringList keys =
        QStringList{QStringLiteral("cameras"), QStringLiteral("results")} + extraKeys;
    keys.sort();
    if (top.keys() != keys || !top.value(QStringLiteral("results")).isArray() ||
        !top.value(QStringLiteral("cameras")).isArray()) {
        parsed.error = QStringLiteral("not {\"results\": [...], \"cameras\": [...]}");
        return parsed;
    }
    for (const QJsonValue& value : top.value(QStringLiteral("results")).toArray()) {
        const QJsonObject result = value.toObject();
        parsed.results.push_back(result);
        parsed.resultByMac.emplace(result.value(QStringLiteral("mac")).toString(), result);
    }
    const QJsonArray cameras = top.value(QStringLiteral("cameras")).toArray();
    parsed.cameraCount = static_cast<std::size_t>(cameras.size());
    for (const QJsonValue& value : cameras) {
        const QJsonObject row = value.toObject();
        parsed.cameras.emplace(row.value(QStringLiteral("mac")).toString(), row);
    }
    for (const QString& key : extraKeys) {
        parsed.extra.insert(key, top.value(key));
    }
    return parsed;
}

std::vector<QJsonObject> GeneratedCameras(const QStringList& camsimArguments) {
    const ProgramResult printed =
        RunProgram(ProgramPath("velmora-camsim"),
                   camsimArguments + QStringList{QStringLiteral("--print-cameras")});
    if (printed.exitCode != 0) {
        return {};
    }
    return ParseJsonLines(printed.out);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QTimer wake;  // so that the deadline is seen while nothing else happens
    wake.start(std::chrono::milliseconds(50));
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QStringList UpdateArguments(const QString& firmware) {
    return {QStringLiteral("update"),
            QStringLiteral("--interface"),
            QStringLiteral("lo"),
            QStringLiteral("--requests"),
            QStringLiteral("3"),
            QStringLiteral("--interval-ms"),
            QStringLiteral("150"),
            QStringLiteral("--grace-ms"),
            QStringLiteral("600"),
            QStringLiteral("--file"),
            firmware};
}

}  // namespace velmora::e2e
