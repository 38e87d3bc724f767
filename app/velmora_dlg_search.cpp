// The window through a search: its buttons, and what waits for the search to end.
#include <QHeaderView>
#include <QTimer>

#include "app/velmora_dlg.h"
#include "app/window_commands.h"
#include "ui/status_line.h"

namespace velmora {

void CVelmoraDlg::OnOperationSearchEnded() {
    RepeatedRequests& operation = m_dispatch.operation();
    if (operation.state() == RepeatedRequests::State::kSearching ||
        operation.state() == RepeatedRequests::State::kAwaitingSearch) {
        // The window searches once after a command: what came is the verdict.
        operation.OnSearchEnded();
        operation.Finish();
    }
}

void CVelmoraDlg::OnSearchStarted() {
    ShowCards();
    m_onvif.OnSearchStarted();
    m_dispatch.operation().OnSearchStarted();
    m_model.setNewSinceLastSearch({});
    m_controls.button(IDC_START)->setText(QStringLiteral("STOP"));
    EnableCommandButtons(false);
    m_controls.table()->horizontalHeader()->setEnabled(false);
}

void CVelmoraDlg::OnStopRequested() {
    m_controls.button(IDC_START)->setEnabled(false);
}

void CVelmoraDlg::OnSearchEnded() {
    QPushButton* start = m_controls.button(IDC_START);
    start->setEnabled(true);
    start->setText(QStringLiteral("START"));
    ShowSearchDiff();
    // A plan or a command waiting for this search is verified before the buttons come back.
    m_plans.OnSearchEnded();
    OnOperationSearchEnded();
    m_update.rollout().ResumeSearch();
    EnableCommandButtons(true);
    m_controls.table()->horizontalHeader()->setEnabled(true);
    // Back to the cameras found, unless the operator is typing in a field meanwhile.
    if (qobject_cast<QLineEdit*>(focusWidget()) == nullptr) {
        m_controls.table()->setFocus(Qt::OtherFocusReason);
    }
    // Once the end of the search is through: a dialog opened from inside it
    // would hold it up.
    QTimer::singleShot(0, this, &CVelmoraDlg::OfferOnvifLogin);
}

void CVelmoraDlg::OfferOnvifLogin() {
    if (SearchRunning()) {
        return;  // the operator started the next one meanwhile
    }
    const WindowOnvif::AfterSearch after = m_onvif.OnSearchEnded();
    if (after.searchAgain) {
        if (!UpdateRunning()) {
            StartAction();
        }
    } else if (!after.status.isEmpty()) {
        const QString summary = m_controls.statusLine()->message();
        m_controls.statusLine()->Show(
            summary.isEmpty() ? after.status : summary + QStringLiteral("; ") + after.status,
            m_controls.statusLine()->details(), StatusSeverity::kWarning);
    }
}

}  // namespace velmora
