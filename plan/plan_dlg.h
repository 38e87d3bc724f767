#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "plan/plan_session.h"
#include "ui/velmora_dialog.h"

namespace velmora {

// The columns of the plan dialog's table.
enum class PlanDialogColumn : int { kLabel, kMac, kChanges, kStatus };

// Shows a checked plan: each planned camera with its label, MAC, the fields it
// changes as "now -> planned" and its status in colour; the errors and
// warnings below with their lines. "Apply" is there only for a plan without an
// error; once the session has verified, each camera's status becomes its result.
class CPlanDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    explicit CPlanDlg(PlanSession& session, QWidget* parent = nullptr);

  private:
    void CreateControls();
    void FillTable();
    void FillIssues();
    void OnStateChanged();

    PlanSession& m_session;
    QTableWidget* m_table = nullptr;
    QListWidget* m_issues = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace velmora
