#include "cameras_fixture.h"

#include <signal.h>

#include <QFile>

namespace velmora::e2e {

void CamerasTest::StartCameras(const QStringList& options) {
    ASSERT_TRUE(m_dir.isValid());
    qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
    m_cameras = GeneratedCameras(options);
    ASSERT_FALSE(m_cameras.empty());
    m_logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
    m_camsim = std::make_unique<Camsim>(options + QStringList{QStringLiteral("--log"), m_logPath});
    ASSERT_TRUE(m_camsim->ready()) << m_camsim->startError().toStdString();
}

void CamerasTest::StopCameras() {
    const ProgramResult stopped = m_camsim->Stop(SIGTERM);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    m_log = ReadLog();
}

QString CamerasTest::WriteFile(const QString& name, const QByteArray& text) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

QStringList CamerasTest::QuickSearch(const char* requests) {
    return {QStringLiteral("--interface"),   QStringLiteral("lo"),
            QStringLiteral("--requests"),    QString::fromLatin1(requests),
            QStringLiteral("--interval-ms"), QStringLiteral("150"),
            QStringLiteral("--grace-ms"),    QStringLiteral("600")};
}

}  // namespace velmora::e2e
