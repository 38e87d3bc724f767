#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmora.instance")

constexpr int kConnectTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent),
      m_lock(QDir(directory).filePath(QStringLiteral("velmora.lock"))),
      m_socketPath(QDir(directory).filePath(QStringLiteral("velmora.socket"))) {
    // A lock is stale only when its process has gone, however long it is held.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

QString SingleInstance::DefaultDirectory() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool SingleInstance::Acquire() {
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            return false;
        }
        // Without a place for the lock the program still runs, unguarded.
        qCWarning(lcInstance) << "no single-instance lock:" << m_lock.fileName();
        return true;
    }
    // A socket left by a crashed first start would block listening.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << m_server.errorString();
    }
    return true;
}

bool SingleInstance::SignalFirstInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    // The connection itself is the request.
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (socket->state() == QLocalSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
        qCDebug(lcInstance) << "a later start asks for the window";
        emit activationRequested();
    }
}

}  // namespace velmora
