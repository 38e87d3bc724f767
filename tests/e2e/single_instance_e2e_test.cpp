// Starting the window program twice: the second start asks the first to come
// forward and ends; the lock of a first start that died is taken over.
#include <signal.h>

#include <functional>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

// Checks the condition before the clock, so it runs at least once, and once more after the last
// sleep even when the time is up. No event loop runs here: a condition that needs fresh QProcess
// output has to fetch it itself.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

class SingleInstanceTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Both starts of a test get this same directory, which is where IsFirst looks for the lock
        // and the socket.
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                             QStringLiteral("velmora.instance.debug=true"));
    }

    void Start(QProcess& process) {
        process.setProcessEnvironment(m_environment);
        process.start(ProgramPath("velmora"),
                      {QStringLiteral("--interface"), QStringLiteral("lo")});
        ASSERT_TRUE(process.waitForStarted());
    }
    // The first start is ready for later ones once its lock names it and it listens.
    bool IsFirst(const QProcess& process) const {
        // The lock's first line is a process id in decimal. An empty or half-written line converts
        // to 0 or another number and does not match a running process, so WaitFor simply asks
        // again.
        QFile lock(m_runtime.filePath(QStringLiteral("velmora.lock")));
        return lock.open(QIODevice::ReadOnly) &&
               lock.readLine().trimmed().toLongLong() == process.processId() &&
               QFileInfo::exists(m_runtime.filePath(QStringLiteral("velmora.socket")));
    }
    // On Unix kill() sends SIGKILL, so the program gets no chance to clean up. Waiting afterwards
    // makes sure that it has ended before the test goes on.
    static void Stop(QProcess& process) {
        process.kill();
        process.waitForFinished();
    }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(SingleInstanceTest, SecondStartBringsTheFirstForwardAndEnds) {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitFor([&] { return IsFirst(first); })) << "the first start did not settle";

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second start kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QByteArray firstLog;
    // waitForReadyRead lets QProcess collect output without an event loop. Each read empties its
    // buffer, so the pieces are joined in firstLog and a message split between two reads is still
    // found.
    EXPECT_TRUE(WaitFor([&] {
        first.waitForReadyRead(50);
        firstLog += first.readAllStandardError();
        return firstLog.contains("a later start asks for the window");
    })) << firstLog.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first window stays";
    Stop(first);
}

TEST_F(SingleInstanceTest, AStartAfterTheFirstDiedOpensItsOwnWindow) {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitFor([&] { return IsFirst(first); }));
    Stop(first);  // no chance to release its lock

    QProcess next;
    Start(next);
    // A leftover lock still names the dead process: with 4711 in it and next running as 4720,
    // IsFirst stays false until the lock reads 4720.
    EXPECT_TRUE(WaitFor([&] { return IsFirst(next); })) << "the stale lock was not taken over";
    EXPECT_EQ(next.state(), QProcess::Running);
    Stop(next);
}

}  // namespace
}  // namespace velmora::e2e
