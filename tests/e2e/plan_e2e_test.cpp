// velmora-cli's site plans and journal against simulated cameras: an export
// reads back as a plan, checks end with the right exit codes, an apply is
// verified camera by camera, and every change leaves its journal lines.
#include <signal.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cameras_fixture.h"
#include "protocol/search_packet.h"

namespace velmora::e2e {
namespace {

class Plans : public CamerasTest {
  protected:
    static constexpr int kCameraCount = 8;

    void SetUp() override {
        E2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        StartCameras(QStringList{QStringLiteral("--count"), QString::number(kCameraCount)} +
                     m_extraCamsimOptions);
        ASSERT_EQ(m_cameras.size(), static_cast<std::size_t>(kCameraCount));
    }

    void Stop() { StopCameras(); }

    static ProgramResult Cli(const QStringList& words, const QString& format = {},
                             const QByteArray& input = {}) {
        QStringList arguments = words;
        arguments << QuickSearch();
        if (!format.isEmpty()) {
            arguments << QStringLiteral("--format") << format;
        }
        return RunProgram(ProgramPath("velmora-cli"), arguments, std::chrono::seconds(60), input);
    }

    QString WritePlan(const QString& name, const QByteArray& text) { return WriteFile(name, text); }

    // Requests that reached any camera: every datagram but searches and the
    // acknowledgements of answers.
    std::size_t RequestsReceived() const {
        std::size_t count = 0;
        for (const QJsonObject& line : m_log) {
            const int op = line.value(QStringLiteral("op")).toInt(PKT_SEARCH);
            count += !line.contains(QStringLiteral("event")) && op != PKT_SEARCH && op != PKT_ACK
                         ? 1U
                         : 0U;
        }
        return count;
    }

    bool JournalExists() const {
        return QFile::exists(m_dir.filePath(QStringLiteral("state/velmora/journal.jsonl")));
    }

    std::size_t AppliedCount() const {
        std::size_t count = 0;
        for (const QJsonObject& line : m_log) {
            if (Text(line, "event") == QStringLiteral("apply")) {
                ++count;
            }
        }
        return count;
    }

    // A static address in loopback for each of the first `count` cameras.
    QByteArray StaticPlan(std::size_t count, const char* firstOctets = "127.0.60.") const {
        QByteArray plan = "mac,label,ip,netmask,gateway,dhcp\n";
        for (std::size_t k = 0; k < count; ++k) {
            plan += Text(m_cameras[k], "mac").toLatin1() + ",Gate " + QByteArray::number(k) + "," +
                    firstOctets + QByteArray::number(k + 10) + ",255.0.0.0,127.0.0.1,off\n";
        }
        return plan;
    }

    QStringList m_extraCamsimOptions;
};

TEST_F(Plans, AnExportReadsBackAsAPlanThatChangesNothing) {
    const ProgramResult exported = Cli({QStringLiteral("plan"), QStringLiteral("export")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.startsWith("mac,label,ip,netmask,gateway,dns1,dns2,dhcp,auto_ip"))
        << exported.out.toStdString();
    for (const QJsonObject& camera : m_cameras) {
        EXPECT_TRUE(exported.out.contains(Text(camera, "mac").toLatin1()))
            << Text(camera, "mac").toStdString();
    }
    const ProgramResult asJson =
        Cli({QStringLiteral("plan"), QStringLiteral("export")}, QStringLiteral("json"));
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err.toStdString();
    EXPECT_EQ(OnlyList(asJson.out, "cameras").size(), static_cast<qsizetype>(kCameraCount));

    const QString path = WritePlan(QStringLiteral("site.csv"), exported.out);
    const ProgramResult checked =
        Cli({QStringLiteral("plan"), QStringLiteral("check"), path}, QStringLiteral("json"));
    Stop();
    ASSERT_EQ(checked.exitCode, 0) << checked.err.toStdString() << checked.out.toStdString();
    const QJsonObject document = ParseObject(checked.out);
    const QJsonArray planned = document.value(QStringLiteral("plan")).toArray();
    ASSERT_EQ(planned.size(), static_cast<qsizetype>(kCameraCount));
    for (const auto& row : planned) {
        EXPECT_EQ(Text(row.toObject(), "status"), QStringLiteral("same"))
            << Text(row.toObject(), "mac").toStdString();
        EXPECT_TRUE(row.toObject().value(QStringLiteral("changes")).toArray().isEmpty());
    }
    EXPECT_TRUE(document.value(QStringLiteral("errors")).toArray().isEmpty());
    EXPECT_EQ(AppliedCount(), 0U) << "export and check send no change";
}

// Labels are the free text a plan brings into every CSV written after it: one
// that a spreadsheet would run comes out guarded, a number as it is.
TEST_F(Plans, CheckCsvGuardsLabelsASpreadsheetWouldRun) {
    const QByteArray labels[] = {"=cmd|' /C calc'!A0", "\"=HYPERLINK(\"\"http://x.invalid\"\")\"",
                                 "-5", "@SUM(A1)"};
    QByteArray plan = "mac,label\n";
    for (std::size_t k = 0; k < std::size(labels); ++k) {
        plan += Text(m_cameras[k], "mac").toLatin1() + "," + labels[k] + "\n";
    }
    const ProgramResult checked = Cli(
        {QStringLiteral("plan"), QStringLiteral("check"), WritePlan(QStringLiteral("p.csv"), plan)},
        QStringLiteral("csv"));
    Stop();
    ASSERT_EQ(checked.exitCode, 0) << checked.err.toStdString() << checked.out.toStdString();
    const QByteArray cells[] = {"'=cmd|' /C calc'!A0", "\"'=HYPERLINK(\"\"http://x.invalid\"\")\"",
                                "-5", "'@SUM(A1)"};
    for (std::size_t k = 0; k < std::size(cells); ++k) {
        const QByteArray row = "\n" + QByteArray::number(k + 2) + "," +
                               Text(m_cameras[k], "mac").toLatin1() + "," + cells[k] + ",";
        EXPECT_TRUE(checked.out.contains(row)) << row.toStdString() << "\n"
                                               << checked.out.toStdString();
    }
}

TEST_F(Plans, CheckExitCodesAndLineNumbers) {
    const QByteArray mac0 = Text(m_cameras[0], "mac").toLatin1();
    const QByteArray mac1 = Text(m_cameras[1], "mac").toLatin1();
    struct Case {
        const char* name;
        QByteArray plan;  // empty: the file does not exist
        int exitCode;
        const char* expected;  // in stdout for 0 and 1, in stderr for 2
    };
    const Case cases[] = {
        {"a change",
         "mac,ip,netmask,gateway,dhcp\n" + mac0 + ",127.0.61.5,255.0.0.0,127.0.0.1,off\n", 0,
         "-> 127.0.61.5"},
        {"a MAC twice", "mac,label\n" + mac0 + ",a\n" + mac0 + ",b\n", 1, "line 3"},
        {"two cameras on one address",
         "mac,ip,netmask,gateway,dhcp\n" + mac0 + ",127.0.61.5,255.0.0.0,127.0.0.1,off\n" + mac1 +
             ",127.0.61.5,255.0.0.0,127.0.0.1,off\n",
         1, "line 3"},
        {"an unknown column", "mac,colour\n" + mac0 + ",red\n", 1, "colour"},
        {"an open quote", "mac,label\n" + mac0 + ",\"Gate 3\n", 2, "line 2"},
        {"no camera", "mac,label,ip\n", 1, "the plan names no camera"},
        {"no header", "", 2, ""},
    };
    std::vector<ProgramResult> results;
    for (const Case& c : cases) {
        const QString path =
            QByteArray(c.name) == "no header"
                ? m_dir.filePath(QStringLiteral("absent.csv"))
                : WritePlan(QString::fromLatin1(c.name) + QStringLiteral(".csv"), c.plan);
        results.push_back(Cli({QStringLiteral("plan"), QStringLiteral("check"), path}));
    }
    Stop();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(results[k].exitCode, cases[k].exitCode)
            << results[k].out.toStdString() << results[k].err.toStdString();
        const QByteArray& shown = cases[k].exitCode == 2 ? results[k].err : results[k].out;
        EXPECT_TRUE(shown.contains(cases[k].expected)) << shown.toStdString();
        if (cases[k].exitCode == 2) {
            EXPECT_TRUE(results[k].out.isEmpty());
        }
    }
    EXPECT_EQ(AppliedCount(), 0U) << "a check sends no change";
}

// A plan may come through a pipe (`plan check <(...)`, or standard input), a
// file that cannot be read is named once, and a plan saved in a legacy code
// page is refused with the way out rather than read with its labels mangled.
TEST_F(Plans, PipesReadAndFileProblemsAreSaidOnce) {
    const QByteArray mac0 = Text(m_cameras[0], "mac").toLatin1();
    const QByteArray change =
        "mac,label,ip,netmask,gateway,dhcp\n" + mac0 + ",Gate,127.0.61.5,255.0.0.0,127.0.0.1,off\n";
    const ProgramResult piped =
        Cli({QStringLiteral("plan"), QStringLiteral("check"), QStringLiteral("/dev/stdin")}, {},
            change);
    const QString absent = m_dir.filePath(QStringLiteral("absent.csv"));
    const ProgramResult missing = Cli({QStringLiteral("plan"), QStringLiteral("check"), absent});
    const QString legacy =
        WritePlan(QStringLiteral("legacy.csv"), "mac,label\n" + mac0 + ",T\xFCr\n");
    const ProgramResult codePage = Cli({QStringLiteral("plan"), QStringLiteral("check"), legacy});
    Stop();

    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.contains("-> 127.0.61.5")) << piped.out.toStdString();

    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(QString::fromUtf8(missing.err).count(absent), 1) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    EXPECT_EQ(codePage.exitCode, 2);
    EXPECT_TRUE(codePage.err.contains("line 2")) << codePage.err.toStdString();
    EXPECT_TRUE(codePage.err.contains("\"CSV UTF-8\"")) << codePage.err.toStdString();
    EXPECT_EQ(AppliedCount(), 0U);
}

TEST_F(Plans, ApplyIsVerifiedAndJournaledCameraByCamera) {
    constexpr std::size_t kPlanned = 4;
    const QString path = WritePlan(QStringLiteral("site.csv"), StaticPlan(kPlanned));
    const ProgramResult applied =
        Cli({QStringLiteral("plan"), QStringLiteral("apply"), path}, QStringLiteral("json"));
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString() << applied.out.toStdString();
    const CommandDocument document = ParseCommandDocument(applied.out);
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), kPlanned);
    for (std::size_t k = 0; k < kPlanned; ++k) {
        EXPECT_EQ(Text(document.results[k], "status"), QStringLiteral("verified"));
        EXPECT_EQ(Text(document.results[k], "label"), QStringLiteral("Gate %1").arg(k));
        EXPECT_EQ(Text(document.results[k], "ip"), QStringLiteral("127.0.60.%1").arg(k + 10));
    }

    const QString mac = Text(m_cameras[1], "mac");
    const ProgramResult journal = RunProgram(
        ProgramPath("velmora-cli"), {QStringLiteral("journal"), QStringLiteral("--mac"), mac,
                                     QStringLiteral("--format"), QStringLiteral("json")});
    Stop();
    ASSERT_EQ(journal.exitCode, 0) << journal.err.toStdString();
    const QJsonArray lines = OnlyList(journal.out, "entries");
    ASSERT_EQ(lines.size(), 2) << "the request and its verification: " << journal.out.toStdString();
    const QJsonObject request = lines[0].toObject();
    EXPECT_EQ(Text(request, "program"), QStringLiteral("velmora-cli"));
    EXPECT_EQ(Text(request, "label"), QStringLiteral("Gate 1"));
    EXPECT_EQ(Text(request, "mac"), mac);
    EXPECT_EQ(Text(request.value(QStringLiteral("asked")).toObject(), "ip"),
              QStringLiteral("127.0.60.11"));
    EXPECT_EQ(Text(request.value(QStringLiteral("before")).toObject(), "ip"),
              Text(m_cameras[1], "ip"));
    EXPECT_EQ(Text(lines[1].toObject(), "result"), QStringLiteral("verified"));

    // Five rounds of each camera's requests, no more.
    for (std::size_t k = 0; k < kCameraCount; ++k) {
        std::size_t ipChanges = 0;
        for (const QJsonObject& line : m_log) {
            if (Text(line, "event") == QStringLiteral("apply") &&
                Text(line, "mac") == Text(m_cameras[k], "mac") &&
                Text(line, "request") == QStringLiteral("ip_change")) {
                ++ipChanges;
            }
        }
        EXPECT_EQ(ipChanges, k < kPlanned ? 5U : 0U) << k;
    }
}

TEST_F(Plans, ApplyRefusesAPlanWithAnErrorAndSendsNothing) {
    QByteArray plan = StaticPlan(2);
    plan += Text(m_cameras[2], "mac").toLatin1() + ",,127.0.60.10,255.0.0.0,127.0.0.1,off\n";
    const QString path = WritePlan(QStringLiteral("clash.csv"), plan);
    const ProgramResult applied =
        Cli({QStringLiteral("plan"), QStringLiteral("apply"), path}, QStringLiteral("json"));
    Stop();
    EXPECT_EQ(applied.exitCode, 1) << applied.err.toStdString();
    EXPECT_TRUE(applied.err.contains("line 4")) << applied.err.toStdString();
    const CommandDocument document = ParseCommandDocument(applied.out);
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 3U);
    for (const QJsonObject& result : document.results) {
        EXPECT_EQ(Text(result, "status"), QStringLiteral("refused"));
    }
    EXPECT_EQ(AppliedCount(), 0U) << "nothing reached a camera";
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("state/velmora/journal.jsonl"))))
        << "nothing was asked, so nothing is journaled";
}

TEST_F(Plans, AStaticAddressLeftUnderDhcpIsRefusedAndNothingIsSent) {
    // No dhcp column: the camera keeps DHCP on, which would take the address
    // back at its next lease.
    const auto dhcp = std::find_if(m_cameras.begin(), m_cameras.end(), [](const QJsonObject& c) {
        return (c.value(QStringLiteral("mode_flags")).toInt() & 2) != 0;  // DHCP
    });
    ASSERT_NE(dhcp, m_cameras.end()) << "the seed gives no camera with DHCP on";
    const QString path =
        WritePlan(QStringLiteral("under-dhcp.csv"),
                  "mac,label,ip\n" + Text(*dhcp, "mac").toLatin1() + ",Gate 9,127.0.60.50\n");
    const char* error =
        "line 2: static settings given together with dhcp on (the camera has it on and the plan "
        "leaves dhcp empty)";
    const ProgramResult checked = Cli({QStringLiteral("plan"), QStringLiteral("check"), path});
    const ProgramResult applied =
        Cli({QStringLiteral("plan"), QStringLiteral("apply"), path}, QStringLiteral("json"));
    Stop();
    EXPECT_EQ(checked.exitCode, 1) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(error)) << checked.out.toStdString();
    EXPECT_EQ(applied.exitCode, 1) << applied.err.toStdString();
    EXPECT_TRUE(applied.err.contains(error)) << applied.err.toStdString();
    const CommandDocument document = ParseCommandDocument(applied.out);
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 1U);
    EXPECT_EQ(Text(document.results[0], "status"), QStringLiteral("refused"));
    EXPECT_EQ(RequestsReceived(), 0U) << "no request reached a camera";
    EXPECT_FALSE(JournalExists());
}

TEST_F(Plans, APlanOfTheCamerasAsTheyAreChangesNothingAndSendsNothing) {
    const ProgramResult exported = Cli({QStringLiteral("plan"), QStringLiteral("export")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QString path = WritePlan(QStringLiteral("as-is.csv"), exported.out);
    const ProgramResult asTable = Cli({QStringLiteral("plan"), QStringLiteral("apply"), path});
    const ProgramResult asJson =
        Cli({QStringLiteral("plan"), QStringLiteral("apply"), path}, QStringLiteral("json"));
    Stop();
    EXPECT_EQ(asTable.exitCode, 0) << asTable.err.toStdString() << asTable.out.toStdString();
    EXPECT_TRUE(asTable.out.contains("nothing to change\n")) << asTable.out.toStdString();
    EXPECT_FALSE(asTable.out.contains("sending")) << asTable.out.toStdString();
    EXPECT_EQ(asJson.exitCode, 0) << asJson.err.toStdString();
    EXPECT_TRUE(asJson.err.contains("nothing to change")) << asJson.err.toStdString();
    const CommandDocument document = ParseCommandDocument(asJson.out);
    ASSERT_TRUE(document.error.isEmpty()) << "stdout stays one document";
    ASSERT_EQ(document.results.size(), static_cast<std::size_t>(kCameraCount));
    for (const QJsonObject& result : document.results) {
        EXPECT_EQ(Text(result, "status"), QStringLiteral("verified"));
    }
    EXPECT_EQ(RequestsReceived(), 0U);
    EXPECT_FALSE(JournalExists()) << "nothing was sent, so nothing is journaled";
}

TEST_F(Plans, JsonRowsCarryTheSameIpFlag) {
    QStringList setIp = {QStringLiteral("set-ip"), QStringLiteral("--static"),
                         QStringLiteral("--ip"), QStringLiteral("127.0.70.7")};
    int named = 0;
    for (const QJsonObject& camera : m_cameras) {
        // Cameras with DHCP on refuse an address change.
        if (named < 2 && (camera.value(QStringLiteral("mode_flags")).toInt() & 2) == 0) {
            setIp << QStringLiteral("--mac") << Text(camera, "mac");
            ++named;
        }
    }
    ASSERT_EQ(named, 2);
    const ProgramResult same = Cli(setIp);
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    const ProgramResult search = Cli({QStringLiteral("search")}, QStringLiteral("json"));
    Stop();
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    int flagged = 0;
    for (const auto& value : OnlyList(search.out, "cameras")) {
        const QJsonObject row = value.toObject();
        ASSERT_TRUE(row.value(QStringLiteral("flags")).isArray()) << "every row has flags";
        const QJsonArray flags = row.value(QStringLiteral("flags")).toArray();
        const bool shared = Text(row, "ip") == QStringLiteral("127.0.70.7");
        EXPECT_EQ(flags, shared ? QJsonArray{QStringLiteral("same_ip")} : QJsonArray{})
            << Text(row, "mac").toStdString();
        flagged += shared ? 1 : 0;
    }
    EXPECT_EQ(flagged, 2);

    // set-ip journaled both cameras: a request and a verification each.
    const ProgramResult journal =
        RunProgram(ProgramPath("velmora-cli"),
                   {QStringLiteral("journal"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(journal.exitCode, 0) << journal.err.toStdString();
    const QJsonArray lines = OnlyList(journal.out, "entries");
    ASSERT_EQ(lines.size(), 4) << journal.out.toStdString();
    for (const auto& line : lines) {
        EXPECT_EQ(Text(line.toObject(), "command"), QStringLiteral("ip_change"));
    }
}

class IgnoringPlans : public Plans {
  protected:
    IgnoringPlans() {
        m_extraCamsimOptions = {QStringLiteral("--ignore-requests-every"), QStringLiteral("4")};
    }
};

TEST_F(IgnoringPlans, ACameraThatIgnoresThePlanIsNotVerified) {
    ASSERT_TRUE(m_cameras[3].value(QStringLiteral("ignores_requests")).toBool());
    const QString path = WritePlan(QStringLiteral("site.csv"), StaticPlan(4));
    const ProgramResult applied =
        Cli({QStringLiteral("plan"), QStringLiteral("apply"), path}, QStringLiteral("json"));
    Stop();
    EXPECT_EQ(applied.exitCode, 1) << applied.err.toStdString();
    const CommandDocument document = ParseCommandDocument(applied.out);
    ASSERT_TRUE(document.error.isEmpty()) << document.error.toStdString();
    ASSERT_EQ(document.results.size(), 4U);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Text(document.results[k], "status"),
                  k == 3 ? QStringLiteral("not verified") : QStringLiteral("verified"))
            << k << ": " << Text(document.results[k], "detail").toStdString();
    }
    EXPECT_TRUE(Text(document.results[3], "detail").contains(QStringLiteral("127.0.60.13")))
        << "says what was planned and what was seen";
}

}  // namespace
}  // namespace velmora::e2e

namespace velmora::e2e {
namespace {

TEST_F(E2eTest, PlanAndJournalBadUsageExitsTwo) {
    const std::vector<QStringList> cases = {
        {QStringLiteral("plan")},
        {QStringLiteral("plan"), QStringLiteral("import")},
        {QStringLiteral("plan"), QStringLiteral("apply")},
        {QStringLiteral("plan"), QStringLiteral("check"), QStringLiteral("a.csv"),
         QStringLiteral("b.csv")},
        {QStringLiteral("plan"), QStringLiteral("export"), QStringLiteral("--format"),
         QStringLiteral("table")},
        {QStringLiteral("journal"), QStringLiteral("--since"), QStringLiteral("2026-13-01")},
        {QStringLiteral("journal"), QStringLiteral("--mac"), QStringLiteral("not-a-mac")},
        {QStringLiteral("journal"), QStringLiteral("--format"), QStringLiteral("xml")},
    };
    for (const QStringList& words : cases) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        const ProgramResult result = RunProgram(ProgramPath("velmora-cli"), words);
        EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_FALSE(result.err.isEmpty()) << "says why";
    }
    for (const char* command : {"plan", "journal"}) {
        const ProgramResult help = RunProgram(
            ProgramPath("velmora-cli"), {QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(QByteArray("usage: velmora-cli ").append(command)))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("Exit status")) << help.out.toStdString();
    }
}

TEST_F(E2eTest, JournalSinceTakesOnlyDaysOfTheCalendar) {
    const ProgramResult refused = RunProgram(
        ProgramPath("velmora-cli"),
        {QStringLiteral("journal"), QStringLiteral("--since"), QStringLiteral("2026-02-31")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains("--since") && refused.err.contains("'2026-02-31'"))
        << "names the option and the date: " << refused.err.toStdString();

    const ProgramResult leapDay = RunProgram(
        ProgramPath("velmora-cli"),
        {QStringLiteral("journal"), QStringLiteral("--since"), QStringLiteral("2024-02-29")});
    EXPECT_EQ(leapDay.exitCode, 0) << leapDay.err.toStdString();
}

// Damaged lines are skipped and counted on stderr; the document stays the
// entries alone. A folder others may use is not read.
TEST_F(E2eTest, JournalCountsTheDamagedLinesItSkips) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    const QString folder = state.filePath(QStringLiteral("velmora"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = folder + QStringLiteral("/journal.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line = R"({"time":"2026-12-16T10:00:00.000Z","program":"velmora-cli",)"
                            R"("command":"reboot","mac":"AA:BB:CC:00:00:01"})";
    file.write(line + "\n{\"time\":\"2026-12" + line + "\n[1,2]\n" + line + "\n");
    file.close();

    const ProgramResult read =
        RunProgram(ProgramPath("velmora-cli"),
                   {QStringLiteral("journal"), QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(OnlyList(read.out, "entries").size(), 2) << read.out.toStdString();
    const QByteArray notice = "velmora-cli: skipped 2 damaged lines of " + path.toUtf8();
    EXPECT_TRUE(read.err.contains(notice)) << read.err.toStdString();

    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::ExeOther);
    const ProgramResult refused =
        RunProgram(ProgramPath("velmora-cli"), {QStringLiteral("journal")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(folder.toUtf8()) && refused.err.contains("mode 0705"))
        << refused.err.toStdString();
    qputenv("XDG_STATE_HOME", saved);
}

}  // namespace
}  // namespace velmora::e2e
