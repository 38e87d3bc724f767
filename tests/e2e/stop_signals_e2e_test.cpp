// velmora-cli stopped from outside against simulated cameras: a signal in the
// middle of a command, or a reader that closed stdout at once. Either way the
// journal pairs every request line with an outcome, and a signal still leaves
// one document on stdout.
#include <signal.h>
#include <unistd.h>

#include <functional>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "cameras_fixture.h"
#include "protocol/search_packet.h"

namespace velmora::e2e {
namespace {

class StoppedCommands : public CamerasTest {
  protected:
    static constexpr int kCameraCount = 8;

    void SetUp() override {
        E2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Camera 0 never answers after a reboot: a reboot waits until stopped.
        StartCameras({QStringLiteral("--count"), QString::number(kCameraCount),
                      QStringLiteral("--reboot-quiet-ms"), QStringLiteral("300"),
                      QStringLiteral("--never-back"), QStringLiteral("0")});
    }

    static QStringList SearchOptions(const char* requests = "3") { return QuickSearch(requests); }

    QString WritePlan(std::size_t count) {
        QByteArray plan = "mac,label,ip,netmask,gateway,dhcp\n";
        for (std::size_t k = 0; k < count; ++k) {
            plan += Text(m_cameras[k], "mac").toLatin1() + ",Gate " + QByteArray::number(k) +
                    ",127.0.80." + QByteArray::number(k + 10) + ",255.0.0.0,127.0.0.1,off\n";
        }
        return WriteFile(QStringLiteral("site.csv"), plan);
    }

    std::vector<QJsonObject> Log() const { return ReadLog(); }
    std::size_t CountOp(int op) const {
        std::size_t count = 0;
        for (const QJsonObject& line : Log()) {
            count += !line.contains(QStringLiteral("event")) &&
                             line.value(QStringLiteral("op")).toInt(-1) == op
                         ? 1U
                         : 0U;
        }
        return count;
    }
    bool Applied(const char* request) const {
        for (const QJsonObject& line : Log()) {
            if (Text(line, "event") == QStringLiteral("apply") &&
                Text(line, "request") == QString::fromLatin1(request)) {
                return true;
            }
        }
        return false;
    }

    std::vector<QJsonObject> Journal() const {
        return ReadJsonLines(m_dir.filePath(QStringLiteral("state/velmora/journal.jsonl")));
    }
    // Each request line is followed by one outcome line of its camera and
    // command; returns the outcomes, checking that no request is left alone.
    std::vector<QJsonObject> PairedOutcomes() const {
        std::vector<QJsonObject> requests;
        std::vector<QJsonObject> outcomes;
        for (const QJsonObject& line : Journal()) {
            (Text(line, "result").isEmpty() ? requests : outcomes).push_back(line);
        }
        EXPECT_FALSE(requests.empty()) << "the command journaled no request";
        EXPECT_EQ(outcomes.size(), requests.size()) << "a request line without its outcome";
        for (const QJsonObject& request : requests) {
            const auto paired = std::count_if(outcomes.begin(), outcomes.end(), [&](auto& o) {
                return Text(o, "mac") == Text(request, "mac") &&
                       Text(o, "command") == Text(request, "command");
            });
            EXPECT_EQ(paired, 1) << Text(request, "mac").toStdString();
        }
        return outcomes;
    }
};

struct Stopped {
    bool normalExit = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the command, waits until `ready` holds, sends the signal and waits
// for the end.
Stopped RunUntilSignal(const QStringList& arguments, const std::function<bool()>& ready,
                       int signal) {
    QProcess cli;
    cli.start(ProgramPath("velmora-cli"), arguments);
    EXPECT_TRUE(cli.waitForStarted());
    EXPECT_TRUE(WaitFor(ready)) << "the command never got there";
    ::kill(static_cast<pid_t>(cli.processId()), signal);
    EXPECT_TRUE(cli.waitForFinished(30000));
    return {cli.exitStatus() == QProcess::NormalExit, cli.exitCode(), cli.readAllStandardOutput(),
            cli.readAllStandardError()};
}

// SIGINT while a plan's rounds go out: the rounds end, each planned camera is
// cancelled with the rounds sent, in the document and the journal alike.
TEST_F(StoppedCommands, PlanApplyStoppedInItsRoundsCancelsAndJournalsEveryCamera) {
    constexpr std::size_t kPlanned = 3;
    const QStringList arguments =
        QStringList{QStringLiteral("plan"), QStringLiteral("apply"), WritePlan(kPlanned),
                    QStringLiteral("--format"), QStringLiteral("json")} +
        SearchOptions();
    // The first round reached a camera.
    const Stopped cli = RunUntilSignal(
        arguments, [&] { return CountOp(PKT_IP_CHANGE) > 0; }, SIGINT);
    ASSERT_TRUE(cli.normalExit) << "killed by the signal";
    EXPECT_EQ(cli.exitCode, 130) << cli.err.toStdString();
    const CommandDocument document = ParseCommandDocument(cli.out);
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString() << cli.out.toStdString();
    ASSERT_EQ(document.results.size(), kPlanned);
    for (std::size_t k = 0; k < kPlanned; ++k) {
        EXPECT_EQ(Text(document.results[k], "status"), QStringLiteral("cancelled"));
        EXPECT_TRUE(
            Text(document.results[k], "detail").endsWith(QStringLiteral(" of 5 rounds sent")))
            << Text(document.results[k], "detail").toStdString();
        EXPECT_EQ(Text(document.results[k], "label"), QStringLiteral("Gate %1").arg(k));
        EXPECT_EQ(Text(document.results[k], "ip"), Text(m_cameras[k], "ip"));
    }
    const std::vector<QJsonObject> outcomes = PairedOutcomes();
    EXPECT_EQ(outcomes.size(), kPlanned);
    for (const QJsonObject& outcome : outcomes) {
        EXPECT_EQ(Text(outcome, "result"), QStringLiteral("cancelled"));
    }
}

// SIGHUP stops every command as SIGINT does: one document on stdout, exit 129
// (watch, stopped by any signal, ends with 0).
TEST_F(StoppedCommands, SighupStopsACommandWithItsDocument) {
    const QString plan = WritePlan(2);
    const auto searched = [this](std::size_t before) {
        return [this, before] { return CountOp(PKT_SEARCH) > before; };
    };
    // One JSON object whose `key` lists something.
    const auto hasList = [](const char* key) {
        return [key](const QByteArray& out) {
            const QJsonDocument document = QJsonDocument::fromJson(out);
            return document.isObject() &&
                   !document.object().value(QString::fromLatin1(key)).toArray().isEmpty();
        };
    };
    const auto results = [](const QByteArray& out) {
        const CommandDocument document = ParseCommandDocument(out);
        return document.error.isEmpty() && document.results.size() == 1 &&
               Text(document.results[0], "status") == QStringLiteral("cancelled");
    };
    const auto jsonLines = [](const QByteArray& out) {
        for (const QByteArray& line : out.split('\n')) {
            if (!line.isEmpty() && ParseObject(line).isEmpty()) {
                return false;
            }
        }
        return true;
    };
    struct Case {
        QStringList words;
        const char* requests;  // a long search leaves time to stop it
        bool waitsForReboot;
        int exitCode;
        std::function<bool(const QByteArray&)> document;
    };
    const Case cases[] = {
        {{QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("json")},
         "1000",
         false,
         129,
         hasList("cameras")},
        {{QStringLiteral("plan"), QStringLiteral("check"), plan, QStringLiteral("--format"),
          QStringLiteral("json")},
         "1000",
         false,
         129,
         hasList("plan")},
        {{QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("--format"),
          QStringLiteral("json")},
         "1000",
         false,
         129,
         hasList("cameras")},
        {{QStringLiteral("reboot"), QStringLiteral("--back-within-ms"), QStringLiteral("60000"),
          QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--mac"),
          Text(m_cameras[0], "mac")},
         "3",
         true,
         129,
         results},
        {{QStringLiteral("watch"), QStringLiteral("--interface"), QStringLiteral("lo")},
         nullptr,
         false,
         0,
         jsonLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const QStringList arguments =
            c.words + (c.requests ? SearchOptions(c.requests) : QStringList{});
        const std::function<bool()> ready =
            c.waitsForReboot ? std::function<bool()>([this] { return Applied("reboot"); })
                             : searched(CountOp(PKT_SEARCH));
        const Stopped cli = RunUntilSignal(arguments, ready, SIGHUP);
        ASSERT_TRUE(cli.normalExit) << "killed by the signal";
        EXPECT_EQ(cli.exitCode, c.exitCode) << cli.err.toStdString();
        EXPECT_TRUE(c.document(cli.out)) << cli.out.toStdString();
    }
}

// A reader that closed stdout at once: the command still journals every
// outcome and ends with its own exit code, not killed by SIGPIPE.
TEST_F(StoppedCommands, AClosedStdoutLeavesTheJournalWhole) {
    QStringList setIp = {QStringLiteral("set-ip"), QStringLiteral("--ip"),
                         QStringLiteral("127.0.81.5"), QStringLiteral("--no-address-check")};
    // Not one of the plan's cameras; a camera with DHCP on refuses an address change.
    for (std::size_t k = 2; k < m_cameras.size() && setIp.size() == 4; ++k) {
        if ((m_cameras[k].value(QStringLiteral("mode_flags")).toInt() & 2) == 0) {
            setIp << QStringLiteral("--mac") << Text(m_cameras[k], "mac");
        }
    }
    ASSERT_EQ(setIp.size(), 6) << "the seed gives no camera with DHCP off";
    struct Case {
        QStringList words;
        int journalLines;  // request and outcome lines of this command
    };
    const Case cases[] = {
        // json: stdout is written once, after the outcomes
        {setIp + QStringList{QStringLiteral("--format"), QStringLiteral("json")}, 2},
        // table: the progress goes to stdout before anything is sent
        {{QStringLiteral("plan"), QStringLiteral("apply"), WritePlan(2), QStringLiteral("--format"),
          QStringLiteral("table"), QStringLiteral("--no-address-check")},
         4},
    };
    std::size_t journaled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        int fds[2] = {-1, -1};
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);  // nobody will read
        const int writeEnd = fds[1];
        QProcess cli;
        cli.setChildProcessModifier([writeEnd] {
            ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
            ::dup2(writeEnd, STDOUT_FILENO);
        });
        cli.start(ProgramPath("velmora-cli"), c.words + SearchOptions());
        ASSERT_TRUE(cli.waitForStarted());
        ::close(writeEnd);
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QByteArray err = cli.readAllStandardError();
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << "killed by SIGPIPE";
        EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("stdout was closed")) << err.toStdString();
        journaled += static_cast<std::size_t>(c.journalLines);
        EXPECT_EQ(Journal().size(), journaled);
        for (const QJsonObject& outcome : PairedOutcomes()) {
            EXPECT_EQ(Text(outcome, "result"), QStringLiteral("verified"));
        }
    }
}

}  // namespace
}  // namespace velmora::e2e
