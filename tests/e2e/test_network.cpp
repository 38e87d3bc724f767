/*
 * Runs the ip tool and the test-network script to build network namespaces, and ties their
 * lifetime to C++ objects. Constructors do not throw on failure but keep the outcome, so a test
 * has to check up(), added() or ready() before relying on the object. Destructors undo the work,
 * which also covers a test that returns early from a failed assertion. Programs inside a namespace
 * are started through ip, with argument lists built by InNamespace.
 */
#include "test_network.h"

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>

namespace velmora::e2e {

QStringList Strings(std::initializer_list<std::string> texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

ProgramResult Ip(const QStringList& arguments) {
    return RunProgram(QStringLiteral("ip"), arguments, std::chrono::seconds(60));
}

namespace {

ProgramResult TestNetworkScript(const char* action, const std::string& prefix) {
    return RunProgram(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/test-network"),
                      {QString::fromUtf8(action), QString::fromStdString(prefix)},
                      std::chrono::seconds(60));
}

}  // namespace

// The script gets m_prefix because the parameter has already been moved from.
TestNetwork::TestNetwork(std::string prefix) : m_prefix(std::move(prefix)) {
    m_up = TestNetworkScript("up", m_prefix);
}

// Runs whatever m_up says, so that a network only partly built is taken down too.
TestNetwork::~TestNetwork() {
    TestNetworkScript("down", m_prefix);
}

ScopedNamespace::ScopedNamespace(std::string name) : m_name(std::move(name)) {
    m_added = Ip(Strings({"netns", "add", m_name}));
}

ScopedNamespace::~ScopedNamespace() {
    Ip(Strings({"netns", "delete", m_name}));
}

// The list leaves out "ip" itself: for namespace "x" and argument "--help" it is netns, exec, x,
// the program's path, --help.
QStringList InNamespace(const std::string& ns, const char* program, const QStringList& arguments) {
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(ns),
                       ProgramPath(program)} +
           arguments;
}

QStringList CamsimIn(const std::string& ns, const QStringList& arguments) {
    return InNamespace(ns, "velmora-camsim", arguments);
}

// Blocks until the line "ready" arrives, the process ends or ten seconds pass; other lines are
// read and dropped.
NamespaceCamsim::NamespaceCamsim(const std::string& ns, const QStringList& arguments) {
    m_process.start(QStringLiteral("ip"), CamsimIn(ns, arguments));
    if (!m_process.waitForStarted()) {
        m_startError = m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        // Buffered lines go first: one read may bring several, and waitForReadyRead reports only
        // new data, so waiting now could use up the deadline with "ready" already here.
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            m_ready = line == "ready";
            if (m_ready) {
                return;
            }
            continue;
        }
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    m_startError = QStringLiteral("camsim in ") + QString::fromStdString(ns) +
                   QStringLiteral(" did not become ready: ") +
                   QString::fromUtf8(m_process.readAllStandardError());
}

NamespaceCamsim::~NamespaceCamsim() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

// The output returned lacks the lines the constructor consumed, "ready" included. After a timeout
// the process is left running for the destructor to kill.
ProgramResult NamespaceCamsim::Stop() {
    ProgramResult result;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000)) {
        result.err = "did not stop on SIGTERM";
        return result;
    }
    result.exitCode = m_process.exitCode();
    result.crashed = m_process.exitStatus() == QProcess::CrashExit;
    result.out = m_process.readAllStandardOutput();
    result.err = m_process.readAllStandardError();
    return result;
}

void TestNetworkTest::SetUp() {
    E2eTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here.
    if (IsSkipped()) {
        return;
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the test network needs root (ip netns add)";
    }
    // Being root may not be enough, so one namespace is really added; it is deleted again when
    // SetUp returns.
    const ScopedNamespace probe(prefix("probe"));
    if (probe.added().exitCode != 0) {
        GTEST_SKIP() << "ip netns add fails here: " << probe.added().err.toStdString();
    }
}

// In process 4242, "probe" gives "vnprobe-4242"; the process id keeps test processes running side
// by side apart.
std::string TestNetworkTest::prefix(const char* test) const {
    return std::string("vn") + test + "-" + std::to_string(::getpid());
}

}  // namespace velmora::e2e
