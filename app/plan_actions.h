#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPushButton>
#include <QWidget>

#include "app/prompter.h"
#include "browser/camera_table_model.h"
#include "operations/background_work.h"
#include "plan/plan_session.h"
#include "protocol/ipv4_subnet.h"

namespace velmora {

// What the plan buttons need of the window they sit in.
struct PlanWindowHooks {
    PlanSender send;
    PlanJournalSink journal;
    // This PC's subnets, read afresh for every check.
    std::function<std::vector<Ipv4Subnet>()> localSubnets;
    // Locks the window's command buttons and START while a plan is sent, and
    // starts the search that verifies it.
    std::function<void(bool locked)> lockCommands;
    std::function<void()> startSearch;
    // Every planned camera's outcome once the plan is judged.
    std::function<void(const std::vector<CameraOutcome>&)> showOutcomes;
    // A line in the status line while the plan's new addresses are probed;
    // empty clears it.
    std::function<void(const QString&)> showStatus;
};

// The EXPORT and PLAN buttons and what they do: the list saved as a plan, and
// a plan read, checked, shown and, when the operator applies it, sent and
// verified by the next search.
class PlanActions final : public QObject {
    Q_OBJECT

  public:
    PlanActions(QWidget& window, CameraTableModel& model, Prompter& prompter, PlanWindowHooks hooks,
                PlanApplySettings settings = {});

    QPushButton* exportButton() const { return m_export; }
    QPushButton* planButton() const { return m_plan; }
    void setButtonsEnabled(bool enabled);

    void OnExport();
    void OnPlan();
    // The window's search ended: a plan waiting for it is verified now.
    void OnSearchEnded();
    // The search a plan asked for could not start: nothing is seen, so every
    // camera reads "missing" rather than a stale list's verdict.
    void OnSearchFailed();
    // The last plan shown, if any; tests step its rounds.
    PlanSession* session() const { return m_session.get(); }
    bool running() const { return m_session && m_session->running(); }
    // True while a plan's new addresses are probed, before its dialog opens.
    bool checkingAddresses() const { return m_addressWork.busy(); }
    void Shutdown();

  private:
    std::vector<SearchPacket> ListedCameras() const;
    void ShowCheckedPlan(PlanCheck check);
    void OnSessionState();

    CameraTableModel& m_model;
    Prompter& m_prompter;
    PlanWindowHooks m_hooks;
    PlanApplySettings m_settings;
    QPushButton* m_export = nullptr;
    QPushButton* m_plan = nullptr;
    std::unique_ptr<PlanSession> m_session;
    bool m_buttonsWanted = false;  // what the window last asked for
    BackgroundWork m_addressWork{this};
};

}  // namespace velmora
