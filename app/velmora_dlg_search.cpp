// The window through a search: its buttons, and what waits for the search to end.
#include <QHeaderView>

#include "app/velmora_dlg.h"
#include "app/window_commands.h"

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
}

}  // namespace velmora
