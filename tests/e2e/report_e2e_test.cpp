// velmora-cli report against simulated cameras, read back with outside tools:
// pdftotext finds every camera, pdfdetach the two attachments (the journal's
// lines of these cameras only), qpdf finds no error, a long list repeats its
// table header on every page, and the HTML is one file tidy accepts.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "e2e_fixture.h"
#include "journal/journal_entry.h"
#include "protocol/search_packet.h"

namespace velmora::e2e {
namespace {

constexpr const char* kStranger = "02:99:99:99:99:99";  // another site's camera

class Reports : public E2eTest {
  protected:
    void Start(int cameras) {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
        const QStringList options = {QStringLiteral("--count"), QString::number(cameras)};
        m_cameras = GeneratedCameras(options);
        ASSERT_EQ(m_cameras.size(), static_cast<std::size_t>(cameras));
        m_logPath = m_dir.filePath(QStringLiteral("camsim.jsonl"));
        m_camsim =
            std::make_unique<Camsim>(options + QStringList{QStringLiteral("--log"), m_logPath});
        ASSERT_TRUE(m_camsim->ready()) << m_camsim->startError().toStdString();
    }

    static QStringList SearchOptions() {
        return {QStringLiteral("--interface"),   QStringLiteral("lo"),
                QStringLiteral("--requests"),    QStringLiteral("3"),
                QStringLiteral("--interval-ms"), QStringLiteral("150"),
                QStringLiteral("--grace-ms"),    QStringLiteral("600")};
    }
    static ProgramResult Report(const QStringList& words) {
        return RunProgram(ProgramPath("velmora-cli"),
                          QStringList{QStringLiteral("report")} + words + SearchOptions(),
                          std::chrono::seconds(120));
    }
    static ProgramResult Tool(const char* program, const QStringList& arguments) {
        return RunProgram(QString::fromLatin1(program), arguments);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString Mac(std::size_t k) const { return Text(m_cameras[k], "mac"); }

    // The journal as this PC keeps it: two cameras of the report (one changed
    // before the day asked for), and another site's camera on the same day.
    QByteArray WriteJournal() {
        std::string lines;
        const auto line = [&](const char* time, const QString& mac, const char* result) {
            JournalEntry entry{
                time, "velmora-cli", "dhcp", mac.toStdString(), "", {}, {{"dhcp", "on"}}, result,
                ""};
            if (*result != '\0') {
                entry.asked.clear();
            }
            lines += FormatJournalLine(entry);
            return FormatJournalLine(entry);
        };
        QByteArray expected;
        line("2026-11-30T10:00:00.000Z", Mac(0), "");
        expected += QByteArray::fromStdString(line("2026-12-02T10:00:00.000Z", Mac(0), ""));
        line("2026-12-02T10:00:00.500Z", QString::fromLatin1(kStranger), "");
        expected += QByteArray::fromStdString(line("2026-12-02T10:00:01.000Z", Mac(0), "verified"));
        line("2026-12-02T10:00:01.500Z", QString::fromLatin1(kStranger), "verified");
        expected += QByteArray::fromStdString(line("2026-12-03T08:00:00.000Z", Mac(1), ""));
        QDir().mkpath(m_dir.filePath(QStringLiteral("state/velmora")));
        // As the journal's writer makes it: a folder others may use is not read.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("state/velmora")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(m_dir.filePath(QStringLiteral("state/velmora/journal.jsonl")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(lines));
        return expected;
    }

    QTemporaryDir m_dir;
    std::vector<QJsonObject> m_cameras;
    QString m_logPath;
    std::unique_ptr<Camsim> m_camsim;
};

TEST_F(Reports, PdfNamesEveryCameraAndCarriesOnlyItsJournal) {
    Start(8);
    const QByteArray expectedJournal = WriteJournal();
    QFile plan(Path("plan.csv"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("mac,label\n" + Mac(0).toLatin1() + ",Gate north\n" + Mac(3).toLatin1() +
               ",Loading bay 2\n02:C1:FF:FF:FF:00,Never installed\n");
    plan.close();
    const ProgramResult run =
        Report({QStringLiteral("-o"), Path("site.pdf"), QStringLiteral("--site"),
                QStringLiteral("North yard"), QStringLiteral("--since"),
                QStringLiteral("2026-12-01"), QStringLiteral("--plan"), Path("plan.csv"),
                QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject summary = ParseObject(run.out).value(QStringLiteral("report")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("cameras")).toInt(), 8);
    EXPECT_EQ(summary.value(QStringLiteral("changes")).toInt(), 2);
    EXPECT_EQ(summary.value(QStringLiteral("verified")).toInt(), 1);

    const ProgramResult text = Tool("pdftotext", {Path("site.pdf"), QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QString shown = QString::fromUtf8(text.out);
    for (std::size_t k = 0; k < m_cameras.size(); ++k) {
        EXPECT_TRUE(shown.contains(Mac(k))) << Mac(k).toStdString();
    }
    for (const char* expected : {"Gate north", "Loading bay 2", "Never installed", "North yard"}) {
        EXPECT_TRUE(shown.contains(QString::fromLatin1(expected))) << expected;
    }
    EXPECT_FALSE(shown.contains(QString::fromLatin1(kStranger)));

    const ProgramResult list = Tool("pdfdetach", {QStringLiteral("-list"), Path("site.pdf")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("journal.jsonl")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("cameras.csv")) << list.out.toStdString();
    ASSERT_TRUE(QDir().mkpath(Path("attached")));
    const ProgramResult saved = Tool("pdfdetach", {QStringLiteral("-saveall"), QStringLiteral("-o"),
                                                   Path("attached"), Path("site.pdf")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    QFile journal(Path("attached/journal.jsonl"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), expectedJournal);
    QFile csv(Path("attached/cameras.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 9);
    EXPECT_TRUE(rows[0].startsWith("label,mac,ip,"));
    EXPECT_TRUE(rows[1].startsWith(QByteArray(QByteArray("Gate north,") + Mac(0).toLatin1())));

    const ProgramResult check = Tool("qpdf", {QStringLiteral("--check"), Path("site.pdf")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors"))
        << check.out.toStdString();
}

TEST_F(Reports, SixtyCamerasSpanPagesWithTheTableHeaderOnEach) {
    Start(60);
    const ProgramResult run =
        Report({QStringLiteral("-o"), Path("long.pdf"), QStringLiteral("--paper"),
                QStringLiteral("letter"), QStringLiteral("--site"), QStringLiteral("Depot")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const ProgramResult info = Tool("pdfinfo", {Path("long.pdf")});
    static const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    const int pages = pagesLine.match(QString::fromUtf8(info.out)).captured(1).toInt();
    EXPECT_TRUE(info.out.contains("792 x 612 pts (letter)")) << info.out.toStdString();
    int cameraPages = 0;
    QSet<QString> macsSeen;
    for (int page = 1; page <= pages; ++page) {
        const QString number = QString::number(page);
        const QString text = QString::fromUtf8(
            Tool("pdftotext", {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                               QStringLiteral("-layout"), Path("long.pdf"), QStringLiteral("-")})
                .out);
        EXPECT_TRUE(text.contains(QStringLiteral("page %1 of %2").arg(page).arg(pages))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Handover report: Depot"))) << page;
        bool hasCamera = false;
        for (std::size_t k = 0; k < m_cameras.size(); ++k) {
            if (text.contains(Mac(k))) {
                hasCamera = true;
                macsSeen.insert(Mac(k));
            }
        }
        if (hasCamera) {
            ++cameraPages;
            static const QRegularExpression header(
                QStringLiteral("Name\\s+MAC address\\s+IP address\\s+Subnet mask\\s+Gateway\\s+"
                               "DNS servers\\s+DHCP"));
            EXPECT_TRUE(header.match(text).hasMatch()) << "page " << page << ":\n"
                                                       << text.toStdString();
        }
    }
    EXPECT_GE(cameraPages, 2) << "60 cameras take more than a page";
    EXPECT_EQ(macsSeen.size(), m_cameras.size());
}

TEST_F(Reports, HtmlIsOneFileThatTidyAccepts) {
    Start(4);
    WriteJournal();
    const ProgramResult run = Report({QStringLiteral("-o"), Path("site.html"),
                                      QStringLiteral("--site"), QStringLiteral("Yard & <gate>")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const ProgramResult tidy =
        Tool("tidy", {QStringLiteral("-errors"), QStringLiteral("-quiet"), Path("site.html")});
    EXPECT_EQ(tidy.exitCode, 0) << tidy.err.toStdString();
    QFile file(Path("site.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    for (const char* external : {"src=", "href=", "url(", "@import", "<link", "<script"}) {
        EXPECT_FALSE(html.contains(external)) << external;
    }
    EXPECT_TRUE(html.contains("Yard &amp; &lt;gate&gt;"));
    for (std::size_t k = 0; k < m_cameras.size(); ++k) {
        EXPECT_TRUE(html.contains(Mac(k).toLatin1())) << Mac(k).toStdString();
    }
    EXPECT_FALSE(html.contains(kStranger));
}

TEST_F(Reports, BadUsageAndUnwritablePlacesEndWithTwoAndNoFile) {
    Start(2);
    ASSERT_TRUE(QDir().mkpath(Path("a-folder")));
    const struct {
        QStringList words;
        const char* message;
    } cases[] = {
        {{}, "name the report to write with -o FILE"},
        {{QStringLiteral("-o"), Path("x.pdf"), QStringLiteral("--paper"), QStringLiteral("a5")},
         "--paper takes a4 or letter"},
        {{QStringLiteral("-o"), Path("x.pdf"), QStringLiteral("--since"),
          QStringLiteral("2026-02-31")},
         "--since takes a date that exists"},
        {{QStringLiteral("-o"), Path("x.pdf"), QStringLiteral("--plan"), Path("no-plan.csv")},
         "no-plan.csv"},
        {{QStringLiteral("-o"), Path("no-such-folder/x.pdf")}, "cannot write"},
        {{QStringLiteral("-o"), Path("a-folder")}, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const ProgramResult run = Report(c.words);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Nothing was left, not even the temporary file beside the target.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("camsim.jsonl")});
}

TEST_F(Reports, ASignalDuringTheSearchLeavesNoFile) {
    Start(2);
    QProcess cli;
    cli.start(ProgramPath("velmora-cli"),
              {QStringLiteral("report"), QStringLiteral("-o"), Path("stopped.pdf"),
               QStringLiteral("--interface"), QStringLiteral("lo"), QStringLiteral("--requests"),
               QStringLiteral("1000")});
    ASSERT_TRUE(cli.waitForStarted());
    // The search is on: the cameras heard a request.
    ASSERT_TRUE(WaitFor([&] {
        for (const QJsonObject& line : ReadJsonLines(m_logPath)) {
            if (line.value(QStringLiteral("op")).toInt() == PKT_SEARCH) {
                return true;
            }
        }
        return false;
    }));
    ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 143) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("camsim.jsonl")});
}

TEST_F(Reports, OtherCommandsNeedNoGuiPlatform) {
    // A QGuiApplication would end the program for want of this platform.
    qputenv("QT_QPA_PLATFORM", "no-such-platform");
    const ProgramResult journal =
        RunProgram(ProgramPath("velmora-cli"), {QStringLiteral("journal")});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(journal.exitCode, 0) << journal.err.toStdString();
}

}  // namespace
}  // namespace velmora::e2e
