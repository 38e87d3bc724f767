#include "app/report_action.h"

#include <QDateTime>

#include "app/report_button_layout.h"
#include "protocol/qt_text.h"
#include "report/report_file.h"
#include "report/report_fonts.h"
#include "report/report_sources.h"

namespace velmora {

ReportAction::ReportAction(QWidget& window, CameraTableModel& model, Prompter& prompter,
                           ReportWindowHooks hooks)
    : QObject(&window), m_model(model), m_prompter(prompter), m_hooks(std::move(hooks)) {
    const ControlPlacement& placement = kReportButtonLayout;
    m_button = new QPushButton(QStringFromLatin1(placement.text), &window);
    m_button->setObjectName(QStringFromLatin1(kReportButtonName));
    m_button->setGeometry(placement.rect.left, placement.rect.top, placement.rect.width,
                          placement.rect.height);
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &ReportAction::OnReport);
    // Like the command buttons, it waits for a finished search.
    setButtonEnabled(false);
}

void ReportAction::OnReport() {
    if (writing()) {
        return;
    }
    const std::optional<ReportQuestions> asked = m_prompter.AskReportSite(m_asked);
    if (!asked) {
        return;
    }
    m_asked = *asked;
    const QString path = m_prompter.PickReportToSave();
    if (path.isEmpty()) {
        return;
    }
    ReportInput input;
    input.facts = MakeReportFacts(m_asked.site.toStdString(),
                                  m_hooks.cardsSearched ? m_hooks.cardsSearched() : std::string(),
                                  m_asked.since.toStdString(), QDateTime::currentDateTime());
    input.cameras = ReportCamerasOf(m_model.directory());
    LoadReportFonts();
    if (const PlanCheck* plan = m_hooks.plan ? m_hooks.plan() : nullptr) {
        input.plan = *plan;
    }
    // Reading a long journal and drawing thousands of cameras take seconds:
    // both run off the window's thread, and the button waits for the file.
    m_button->setEnabled(false);
    if (m_hooks.showStatus) {
        m_hooks.showStatus(QStringLiteral("Writing the report %1...").arg(path));
    }
    const ReportPaper paper = ReportPaperOfLocale(QLocale());
    m_work.Start(
        [input = std::move(input), path, paper, journalPath = m_hooks.journalPath]() mutable {
            ReportJournal journal =
                ReadReportJournal(journalPath, input.cameras, input.facts.since);
            if (!journal.error.empty()) {
                // Without the journal the report would show no change at all.
                return ReportWritten{"cannot read the journal: " + journal.error};
            }
            input.journal = std::move(journal.part);
            return WriteReportFile(BuildReport(std::move(input)), path, paper);
        },
        [this, path](const ReportWritten& written) {
            setButtonEnabled(m_buttonWanted);
            if (!written.error) {
                if (m_hooks.showStatus) {
                    m_hooks.showStatus(QStringLiteral("Report written: %1").arg(path));
                }
                return;
            }
            if (m_hooks.showStatus) {
                m_hooks.showStatus({});
            }
            // "cannot write PATH: REASON", as a sentence.
            QString message = QString::fromStdString(*written.error);
            message[0] = message[0].toUpper();
            m_prompter.ShowMessage(message);
        });
}

}  // namespace velmora
