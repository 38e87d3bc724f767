#include "tests/keyring/private_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>

#include "tests/support/wait_until.h"

namespace velmora::test {
namespace {

// Where the Secret Service keeps what no collection is named for.
bool LoginKeyringIsThere() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Service") << QStringLiteral("Collections");
    // The bus would start a keyring of its own, locked, which ours then yields to.
    get.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const QVariant collections = reply.arguments().constFirst().value<QDBusVariant>().variant();

    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(collections)) {
        if (path.path().endsWith(QStringLiteral("/collection/login"))) {
            return true;
        }
    }
    return false;
}

}  // namespace

PrivateHome::PrivateHome() {
    const QString root = m_dir.path();
    const char* folders[][2] = {{"HOME", "home"},
                                {"XDG_DATA_HOME", "data"},
                                {"XDG_CONFIG_HOME", "config"},
                                {"XDG_CACHE_HOME", "cache"},
                                {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, folder] : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, path.toLocal8Bit());
    }
    // QtKeychain picks its back end by the desktop: none, so the Secret Service.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_KEYRING_CONTROL", "DISPLAY", "WAYLAND_DISPLAY"}) {
        qunsetenv(variable);
    }
}

PrivateSecretService::PrivateSecretService() {
    // Never the user's bus, whatever happens below.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    m_problem = m_home.valid() ? Start() : std::optional<std::string>("no temporary folder");
}

std::optional<std::string> PrivateSecretService::Start() {
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000)) {
        return "dbus-daemon did not start: " + m_bus.errorString().toStdString();
    }
    QByteArray address;
    if (!WaitUntil([&] {
            address += m_bus.readAllStandardOutput();
            return address.contains('\n');
        })) {
        return "dbus-daemon gave no address";
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());

    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                     QStringLiteral("--foreground")});
    if (!m_keyring.waitForStarted(5000)) {
        return "gnome-keyring-daemon did not start: " + m_keyring.errorString().toStdString();
    }
    // --unlock reads the login keyring's password from stdin up to its end: an
    // empty line makes it with an empty one (nothing at all makes none).
    m_keyring.write("\n");
    m_keyring.closeWriteChannel();
    if (!WaitUntil(LoginKeyringIsThere)) {
        return "the Secret Service's login keyring did not appear on the private bus";
    }
    return std::nullopt;
}

PrivateSecretService::~PrivateSecretService() {
    for (QProcess* process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

}  // namespace velmora::test
