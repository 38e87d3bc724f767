#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "e2e_fixture.h"

namespace velmora::e2e {

// Simulated cameras for the length of one test, with the log of what they
// received and this test's own journal (never the real home's).
class CamerasTest : public E2eTest {
  protected:
    // Starts velmora-camsim with these options and a log; m_cameras are the
    // cameras it generates, in its order. Call from SetUp after E2eTest's.
    void StartCameras(const QStringList& options);
    // Stops the cameras; m_log then holds what they received.
    void StopCameras();
    std::vector<QJsonObject> ReadLog() const { return ReadJsonLines(m_logPath); }
    // A file of this test's folder with this text; its path.
    QString WriteFile(const QString& name, const QByteArray& text);
    // A search short enough for a test: three requests 150 ms apart on lo.
    static QStringList QuickSearch(const char* requests = "3");

    QTemporaryDir m_dir;
    QString m_logPath;
    std::vector<QJsonObject> m_cameras;
    std::unique_ptr<Camsim> m_camsim;
    std::vector<QJsonObject> m_log;
};

}  // namespace velmora::e2e
