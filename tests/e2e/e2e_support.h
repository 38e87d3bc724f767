#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/network_isolation.h"

namespace velmora::e2e {

// Why these tests must not open a socket here, or nothing when this process
// sits in a private network namespace whose only interface is an up,
// multicast-capable lo.
using test::NetworkIsolationProblem;

// The programs under test, next to each other in the build's bin directory.
QString ProgramPath(const char* name);

struct ProgramResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end; started with an argument list, no shell. `input`
// is what it reads on its standard input (a pipe), then the end.
ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60),
                         const QByteArray& input = {});

// velmora-camsim for the length of one test: started until it says "ready",
// stopped by a signal, killed by the destructor if a test left early.
class Camsim final {
  public:
    explicit Camsim(const QStringList& arguments);
    Camsim(const Camsim&) = delete;
    Camsim& operator=(const Camsim&) = delete;
    ~Camsim();

    bool ready() const { return m_ready; }
    QString startError() const { return m_startError; }
    // Sends the signal and waits; the result's out holds the closing statistics line.
    ProgramResult Stop(int signal);
    // The statistics line that camsim prints when it stops.
    static QJsonObject StatsOf(const ProgramResult& stopped);

  private:
    QProcess m_process;
    bool m_ready = false;
    QString m_startError;
    QByteArray m_out;
};

// `velmora-cli update` on loopback with a short search, for this firmware file;
// a test adds its own options.
QStringList UpdateArguments(const QString& firmware);

// Runs the event loop until the condition holds; false when it did not within
// the time-out.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

QJsonObject ParseObject(const QByteArray& line);
std::vector<QJsonObject> ParseJsonLines(const QByteArray& text);
std::vector<QJsonObject> ReadJsonLines(const QString& path);
// The list that a command's --format json holds as the only member of its one
// document, such as search's {"cameras": [...]}; empty when the text is not
// exactly such an object.
QJsonArray OnlyList(const QByteArray& text, const char* key);

// A JSON line's text field; empty when it has none.
QString Text(const QJsonObject& object, const char* key);
// camsim's log lines of one event, of one camera when a MAC is given.
std::vector<QJsonObject> EventsOf(const std::vector<QJsonObject>& log, const char* event,
                                  const QString& mac = {});
// The most uploads camsim held open at once, by its accept lines.
int MaxOpenUploads(const std::vector<QJsonObject>& log);

// What a velmora-cli command other than search prints with --format json:
// exactly one document, {"results": [...], "cameras": [...]}, and exactly the
// further top-level members named (update adds its own).
struct CommandDocument {
    QString error;                     // why stdout is not that one document; empty when it is
    std::vector<QJsonObject> results;  // in the order of --mac
    std::map<QString, QJsonObject> resultByMac;  // the same, by MAC
    std::map<QString, QJsonObject> cameras;      // the final search's rows, by MAC
    std::size_t cameraCount = 0;
    QJsonObject extra;  // the further top-level members
};
// update's own member: the write-progress datagrams the kernel dropped.
inline const QString kProgressDropped = QStringLiteral("progress_dropped");
CommandDocument ParseCommandDocument(const QByteArray& out, const QStringList& extraKeys = {});

// The cameras exactly as camsim generates them for these arguments.
std::vector<QJsonObject> GeneratedCameras(const QStringList& camsimArguments);

}  // namespace velmora::e2e
