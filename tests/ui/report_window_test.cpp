// REPORT as the window wires it: beside EXPORT and PLAN in their look, it asks
// for the site and a file, then writes the report of the cameras listed now,
// named by the plan last opened; a cancel or a place that cannot be written
// leaves no file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "e2e_support.h"
#include "journal/journal_entry.h"
#include "ui/status_line.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// pdftotext's reading of a PDF (Debian's poppler-utils).
QString PdfText(const QString& path) {
    QProcess process;
    // The final "-" makes pdftotext write the text to standard output, which is read below,
    // instead of to a file beside the PDF.
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // A tool that cannot be started, overruns 30 seconds or exits with an error marks the test
    // failed and yields an empty string. The failure must be recorded here, because a check that
    // some text is absent would pass on an empty string.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Gives each test a temporary folder that is both the state home holding the journal and the place
// where plans and reports go. The prompter's answers must be set before the click that asks for
// them.
class ReportWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so no window is opened on a machine
        // that is not isolated.
        if (const auto problem = e2e::NetworkIsolationProblem()) {
            GTEST_SKIP() << "not isolated from the network: " << *problem;
        }
        ASSERT_TRUE(files.isValid());
        // Points the state home at the temporary folder, so "velmora/journal.jsonl" given to
        // Write() is the journal the report reads, not the user's own.
        qputenv("XDG_STATE_HOME", files.path().toLocal8Bit());
        // Does nothing with the opened plan, so a test carries on by itself after clicking
        // planButton.
        prompter.showPlan = [](PlanSession&) {};
    }

    // Stands in for a search: puts the cameras straight into the model, then enables the command
    // buttons, REPORT among them.
    void List(const std::vector<SearchPacket>& cameras) {
        window->model().OnPacketsReceived(std::vector<SearchPacket>(cameras));
        window->EnableCommandButtons(true);
    }

    // Writes a file under the temporary folder, making its parent folders first, and returns the
    // full path. An existing file of that name is replaced.
    QString Write(const char* name, const QByteArray& text) {
        const QString path = files.filePath(QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).path());
        // As the journal's writer makes its folder: one others may use is not read.
        QFile::setPermissions(QFileInfo(path).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(path);
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void. The file is flushed and closed when it goes out of scope at the return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Made anew for each test and deleted with its contents afterwards, so no journal or report
    // carries over.
    QTemporaryDir files;
};

TEST_F(ReportWindowTest, SitsBesideExportAndPlanInTheirLook) {
    Open();
    const QPushButton* report = Button("reportButton");
    const QPushButton* plan = Button("planButton");
    const QPushButton* exportButton = Button("exportButton");
    ASSERT_TRUE(report && plan && exportButton);
    EXPECT_EQ(report->text(), QStringLiteral("REPORT"));
    EXPECT_EQ(report->geometry().top(), plan->geometry().top());
    EXPECT_EQ(report->size(), plan->size());
    // QRect::right() is left + width - 1: a PLAN button at 100 and 80 wide ends at 179, so REPORT
    // may start at 180 at the earliest.
    EXPECT_GT(report->geometry().left(), plan->geometry().right());
    EXPECT_EQ(report->font(), exportButton->font());
    EXPECT_EQ(report->palette(), exportButton->palette());
    for (const char* other :
         {"ipChangeButton", "updateButton", "allClearButton", "firmwarePathEdit"}) {
        EXPECT_FALSE(report->geometry().intersects(Find(other)->geometry())) << other;
    }
    EXPECT_FALSE(report->isEnabled()) << "before any search";
    List({Camera(1)});
    EXPECT_TRUE(report->isEnabled());
    window->EnableCommandButtons(false);
    EXPECT_FALSE(report->isEnabled());
}

TEST_F(ReportWindowTest, WritesTheListWithThePlansLabelsAndOnlyItsCamerasChanges) {
    Open();
    List({Camera(1), Camera(2)});
    // The journal is the PC's: a line of another site's camera must stay out.
    JournalEntry ours{"2026-12-16T05:16:01.000Z", "velmora", "dhcp", "02:00:00:00:00:01", "", {},
                      {{"dhcp", "on"}},           "",        ""};
    // Differs from the first entry in its MAC address alone, so only that can keep it out of the
    // report.
    JournalEntry theirs = ours;
    theirs.mac = "02:00:00:00:00:77";
    Write("velmora/journal.jsonl",
          QByteArray::fromStdString(FormatJournalLine(ours) + FormatJournalLine(theirs)));
    prompter.planToOpen = Write("site.csv",
                                "mac,label\n02:00:00:00:00:01,Gate north\n"
                                "02:00:00:00:00:02,Loading bay\n");
    Click("planButton");
    // The address check goes on after the click, so the test waits for it to end before looking
    // for messages and asking for the report.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->plans().checkingAddresses(); }));
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();

    prompter.siteToGive = QStringLiteral("North yard");
    prompter.reportToSave = files.filePath(QStringLiteral("handover.pdf"));
    Click("reportButton");
    // Written off the window's thread: the button waits, the status line says why.
    EXPECT_TRUE(window->report().writing());
    EXPECT_FALSE(Button("reportButton")->isEnabled());
    EXPECT_TRUE(window->controls().statusLine()->message().startsWith(
        QStringLiteral("Writing the report")));
    // qWaitFor runs the event loop while it waits and returns as soon as the writing ends.
    // Stopping here on a timeout avoids reading an unfinished PDF.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->report().writing(); }, 60000));
    EXPECT_TRUE(Button("reportButton")->isEnabled());
    EXPECT_EQ(window->controls().statusLine()->message(),
              QStringLiteral("Report written: ") + prompter.reportToSave);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(prompter.reportToSave));
    const QString text = PdfText(prompter.reportToSave);
    for (const char* expected : {"North yard", "Gate north", "Loading bay", "02:00:00:00:00:01",
                                 "02:00:00:00:00:02", "page 1 of"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    }
    // Means something only because the checks above have shown that the text was extracted and
    // lists the other cameras.
    EXPECT_FALSE(text.contains(QStringLiteral("02:00:00:00:00:77")));

    // The site is offered again next time.
    prompter.siteToGive.reset();
    // With no site to give, the question counts as cancelled, so this click only records what was
    // suggested.
    Click("reportButton");
    EXPECT_EQ(prompter.suggestedSites.last(), QStringLiteral("North yard"));
}

// The day asked with the site reaches the report as --since does: the
// journal's list starts there, and the day is offered again.
TEST_F(ReportWindowTest, TheSinceDayAskedWithTheSiteStartsTheJournal) {
    Open();
    List({Camera(1)});
    JournalEntry before{
        "2026-12-16T05:16:01.000Z", "velmora", "reboot", "02:00:00:00:00:01", "", {}, {}, "", ""};
    // The two entries lie on either side of the day asked: 16 December is before the 18th and must
    // be dropped, 20 December is after it and must stay.
    JournalEntry after = before;
    after.time = "2026-12-20T08:00:00.000Z";
    after.command = "dhcp";
    after.asked = {{"dhcp", "on"}};
    Write("velmora/journal.jsonl",
          QByteArray::fromStdString(FormatJournalLine(before) + FormatJournalLine(after)));
    prompter.siteToGive = QStringLiteral("Depot");
    prompter.sinceToGive = QStringLiteral("2026-12-18");
    prompter.reportToSave = files.filePath(QStringLiteral("since.pdf"));
    Click("reportButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->report().writing(); }, 60000));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
    const QString text = PdfText(prompter.reportToSave);
    EXPECT_TRUE(text.contains(QStringLiteral("Journal since 18 Dec 2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dhcp=on")));
    // The change by name at the PC's local time (08:00 UTC is 20 Dec in every zone but -9 to -12).
    EXPECT_TRUE(text.contains(QStringLiteral("DHCP setting")));
    // Stops at the comma because the time that follows depends on the PC's time zone.
    EXPECT_TRUE(text.contains(QStringLiteral("20 Dec 2026, ")));
    EXPECT_FALSE(text.contains(QStringLiteral("2026-12-20T08"))) << "the journal's UTC time";
    EXPECT_FALSE(text.contains(QStringLiteral("Reboot"))) << "a change before the day";

    prompter.siteToGive.reset();
    Click("reportButton");
    EXPECT_EQ(prompter.suggestedSinces.last(), QStringLiteral("2026-12-18"));
}

TEST_F(ReportWindowTest, ACancelOrAPlaceThatCannotBeWrittenLeavesNoFile) {
    Open();
    List({Camera(1)});
    prompter.reportToSave = files.filePath(QStringLiteral("cancelled.pdf"));
    Click("reportButton");  // the site question is cancelled
    EXPECT_FALSE(QFile::exists(prompter.reportToSave));

    // An empty site is still an answer, unlike an unset one, so this click gets as far as the file
    // question.
    prompter.siteToGive = QString();
    prompter.reportToSave.clear();  // the file question is cancelled
    Click("reportButton");
    // There is no path to look for after this cancel, so the whole folder is checked for files.
    EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files).isEmpty());

    // The parent folder is never made, so the file cannot be created there.
    prompter.reportToSave = files.filePath(QStringLiteral("no-such-folder/site.pdf"));
    Click("reportButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->report().writing(); }, 60000));
    // A count of one also shows that the two cancels above raised no message, and it guards the
    // index below.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot write")))
        << prompter.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(prompter.reportToSave));
}

// The journal is read off the window's thread; one that cannot be read is
// said, and no report without its changes is written.
TEST_F(ReportWindowTest, AJournalThatCannotBeReadIsSaidAndWritesNothing) {
    Open();
    List({Camera(1)});
    // Makes a folder where the journal file belongs: it exists but cannot be read as a file,
    // whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(files.filePath(QStringLiteral("velmora/journal.jsonl"))));
    // The same owner-only access that Write() sets, so the folder's permissions are not what stops
    // the reading.
    QFile::setPermissions(files.filePath(QStringLiteral("velmora")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    prompter.siteToGive = QStringLiteral("Depot");
    prompter.reportToSave = files.filePath(QStringLiteral("site.pdf"));
    Click("reportButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->report().writing(); }, 60000));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot read the journal: ")))
        << prompter.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(prompter.reportToSave));
}

TEST_F(ReportWindowTest, ThePaperIsTheCustomOfThePcsLocale) {
    Open();
    List({Camera(1)});
    // A default-constructed QLocale is the current default. It is kept because setDefault() acts
    // on the whole process and would reach later tests.
    const QLocale before;
    // Sizes are landscape, in points of 1/72 inch: letter is 11 x 8.5 inches, so 792 x 612, and A4
    // is 297 x 210 mm, so about 842 x 595. French Canada shows that the country decides, not the
    // language.
    const struct {
        QLocale locale;
        const char* size;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "792 x 612 pts (letter)"},
        {QLocale(QLocale::French, QLocale::Canada), "792 x 612 pts (letter)"},
        {QLocale(QLocale::German, QLocale::Germany), "842 x 595 pts (A4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        prompter.siteToGive = QStringLiteral("Depot");
        // Named by locale, such as en_US.pdf, so each round reads its own report and not one left
        // by the round before.
        prompter.reportToSave = files.filePath(c.locale.name() + QStringLiteral(".pdf"));
        Click("reportButton");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->report().writing(); }, 60000));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {prompter.reportToSave});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(info.readAllStandardOutput().contains(c.size));
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace velmora::test
