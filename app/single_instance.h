#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace velmora {

// One running program per user session: the first start holds a lock file for
// its whole life and listens on a local socket beside it; a later start finds
// the lock taken, connects to the socket to ask the first to come forward, and
// ends. A lock left by a crashed program is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    // `directory` holds the lock and the socket; every start must name the
    // same one (the user's runtime directory).
    explicit SingleInstance(const QString& directory, QObject* parent = nullptr);

    static QString DefaultDirectory();

    // True when this is the first start; it then holds the lock until it ends.
    bool Acquire();
    // Asks the first start to bring its window forward; false when nobody
    // answered (it is still starting or already ending).
    bool SignalFirstInstance();

  signals:
    void activationRequested();

  private:
    void OnNewConnection();

    QLockFile m_lock;
    QString m_socketPath;
    QLocalServer m_server;
};

}  // namespace velmora
