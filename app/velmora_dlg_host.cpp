// What the commands, the update and the plans ask of the window: its buttons,
// its selection, the firmware path and whether it is busy.
#include <algorithm>

#include <QScreen>

#include "app/velmora_dlg.h"
#include "app/window_commands.h"

namespace velmora {

void CVelmoraDlg::EnableCommandButtons(bool enable) {
    for (const ControlId id : kCommandButtons) {
        m_controls.button(id)->setEnabled(enable);
    }
    m_plans.setButtonsEnabled(enable);
    m_report.setButtonEnabled(enable);
}

void CVelmoraDlg::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CVelmoraDlg::LockUpdateControls(bool locked) {
    for (const ControlId id : kUpdateLockedControls) {
        m_controls.button(id)->setEnabled(!locked);
    }
    m_plans.setButtonsEnabled(!locked);
    m_report.setButtonEnabled(!locked);
}

std::vector<Ipv4Subnet> CVelmoraDlg::LocalSubnets() const {
    // The subnets the listed rows were flagged by, so a plan is checked as the table shows.
    return m_model.cameras().localSubnets();
}

void CVelmoraDlg::LockForPlan(bool locked) {
    EnableCommandButtons(!locked);
    m_controls.button(IDC_START)->setEnabled(!locked);
}

std::vector<std::size_t> CVelmoraDlg::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : m_controls.table()->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(m_shown.mapToSource(index).row()));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CVelmoraDlg::StartAction() {
    if (m_cycle.state() == SearchCycle::State::kIdle) {
        // One answer port: the update's proof steps aside and hears this search instead.
        m_update.rollout().PauseSearch();
        m_cycle.StartAction();
        if (m_cycle.state() == SearchCycle::State::kIdle) {
            m_update.rollout().ResumeSearch();
        }
        return;
    }
    m_cycle.StartAction();
}

QString CVelmoraDlg::FirmwarePath() const {
    return m_controls.firmwarePath()->text();
}

void CVelmoraDlg::SetFirmwarePath(const QString& path) {
    m_controls.firmwarePath()->setText(path);
}

bool CVelmoraDlg::StartUpdate(const std::vector<std::size_t>& selectedRows, const QString& path) {
    return m_update.StartUpdate(selectedRows, path);
}

bool CVelmoraDlg::SearchRunning() const {
    return m_cycle.state() != SearchCycle::State::kIdle;
}

bool CVelmoraDlg::UpdateRunning() const {
    return m_update.running();
}

}  // namespace velmora
