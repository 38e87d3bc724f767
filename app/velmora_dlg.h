#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QDialog>

#include "app/control_ids.h"
#include "app/main_window_controls.h"
#include "app/more_menu.h"
#include "app/plan_actions.h"
#include "app/prompter.h"
#include "app/report_action.h"
#include "app/window_growth.h"
#include "app/window_onvif.h"
#include "browser/camera_filter_model.h"
#include "browser/camera_table_model.h"
#include "browser/find_bar.h"
#include "browser/search_cycle.h"
#include "cameras/sort_state.h"
#include "commands/command_dispatch.h"
#include "commands/command_host.h"
#include "commands/launcher.h"
#include "journal/journal_file.h"
#include "net/local_addresses.h"
#include "net/transport.h"
#include "operations/camera_outcome.h"
#include "operations/update_orchestration.h"

namespace velmora {

struct WindowOptions {
    // Fixed for the window's life; nothing turns it on but the one who makes it.
    bool adminMode = false;
    LocalAddressSource source = LocalAddressSource::AllInterfaces();
    SearchTiming timing;
    RepeatTiming repeatTiming;  // the rounds of a settings operation
    UpdateSettings update;
    // Where the requests go; tests move it away from the product's port.
    std::uint16_t requestPort = kRequestPort;
    // The rounds of an applied site plan.
    PlanApplySettings plan;
    // ONVIF discovery beside the record search, with the keyring's logins and
    // the login dialog; nothing: off. The command line turns it on.
    std::optional<onvif::OnvifSearchTiming> onvif;
};

// The main window: the command buttons, the search's progress, the firmware
// path and the camera table. It wires the controls to the search cycle, the
// commands, the firmware update, the model and the sorting; the protocol and
// the rules live in those. Everything it asks of the operator goes through the
// prompter, and every program it starts through the launcher.
class CVelmoraDlg final : public QDialog, public CommandHost {
    Q_OBJECT

  public:
    CVelmoraDlg(WindowOptions options, Prompter& prompter, Launcher& launcher,
                QWidget* parent = nullptr);
    ~CVelmoraDlg() override;

    // The one handler of buttons 1005 to 1017: each runs its command; NTSC/PAL none.
    void OnCommandButton(int id);
    void OnColumnClick(int section);
    void OnBrowseButton();
    void OnDoubleClick();
    void OnRightClick();
    // The Menu key or Shift+F10 in the table: the same menu, at the current row.
    void OnKeyboardMenu();
    // Where the table's menu opens: at the current row when the keyboard asked
    // for it, else at the mouse pointer.
    QPoint ContextMenuPosition() const;
    void EnableCommandButtons(bool enable) override;
    // A later start of the program asks for this.
    void BringToFront();

    bool adminMode() const { return m_options.adminMode; }
    const MainWindowControls& controls() const { return m_controls; }
    CameraTableModel& model() { return m_model; }
    // The rows the find field lets through, as the table shows them.
    CameraFilterModel& shownCameras() { return m_shown; }
    const FindBar& findBar() const { return m_find; }
    SearchCycle& searchCycle() { return m_cycle; }
    CommandDispatch& commands() { return m_dispatch; }
    UpdateOrchestration& firmwareUpdate() { return m_update; }
    PlanActions& plans() { return m_plans; }
    ReportAction& report() { return m_report; }
    const MoreMenu& more() const { return m_more; }

    // Selected rows in list order, top row first; only rows the find lets
    // through can be selected.
    std::vector<std::size_t> SelectedRows() const override;
    // The START action.
    void StartAction() override;
    QString FirmwarePath() const override;
    void SetFirmwarePath(const QString& path) override;
    bool StartUpdate(const std::vector<std::size_t>& selectedRows, const QString& path) override;
    void ShowStatus(const QString& message, const QString& details) override;
    bool SearchRunning() const override;
    bool UpdateRunning() const override;

  public slots:
    // Closing: during an update only when the operator agrees to cancel it.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void InitDialog();
    void ConnectControls();
    void FitOuterSize();
    void SendAcknowledgement(const SearchPacket& ack, CardIndex card);
    void OnSearchStarted();
    // The cards searched and those left out, in the status line's tooltip.
    void ShowCards();
    void OnStopRequested();
    void OnSearchEnded();
    // Once a search has ended: the login dialog for the ONVIF cameras that
    // need one, and the search again with the login entered.
    void OfferOnvifLogin();
    // "2 new, 1 gone" against the previous search, the gone ones in the tooltip.
    void ShowSearchDiff();
    void LockUpdateControls(bool locked);
    // Stops the repetitions, the uploads and the search: nothing that sends or
    // reports outlives the window.
    void ShutdownActivity();
    // Site plans: the subnets the table and the check compare with, and the
    // lock while a plan is sent.
    std::vector<Ipv4Subnet> LocalSubnets() const;
    // A journal that cannot be written warns once and never stops a command.
    // The warning stays in the bottom row until the operation's outcome line,
    // which then carries it; the writer's later failures say nothing.
    void WriteJournal(const JournalEntry& entry);
    void ShowJournalWarning();
    void LockForPlan(bool locked);
    // After a command: each camera's outcome on its row and one line for all.
    void ShowOutcomes(std::string_view operation, const std::vector<CameraOutcome>& outcomes);
    void ClearOutcomes();
    void OnOperationSearchEnded();
    // MORE's entries.
    void OnMoreCommand(MoreCommand command);
    // The camera Details shows: the current row when selected, else the
    // first selected one.
    std::optional<std::size_t> DetailsRow() const;
    void ShowDetails();

    WindowOptions m_options;
    Prompter& m_prompter;
    Launcher& m_launcher;
    // Declared before what uses them and so released after it: the commands,
    // the update and the search go first, so that no repetition, upload or
    // receiver is left holding the model or the send socket.
    SendSocket m_sender;
    JournalWriter m_journal{DefaultJournalPath(), "velmora"};
    QString m_journalWarning;  // not yet shown with an operation's outcome
    // What the address probe could not decide, carried into the outcome line
    // that replaces it.
    QString m_addressWarning;
    QString m_addressWarningDetails;
    CameraTableModel m_model;
    // The MACs of the previous search, once one has ended.
    std::optional<std::vector<std::uint64_t>> m_previousSearch;
    CameraFilterModel m_shown{m_model};
    // Before the search, which holds its logins, and so released after it.
    WindowOnvif m_onvif;
    SearchCycle m_cycle;
    UpdateOrchestration m_update;
    CommandDispatch m_dispatch;
    SortState m_sortState;
    MainWindowControls m_controls;
    FindBar m_find{*this, m_shown};
    PlanActions m_plans;
    ReportAction m_report;
    MoreMenu m_more{*this, [this](MoreCommand command) { OnMoreCommand(command); }};
    // The table and the bottom row as the window grows beyond its start size.
    WindowGrowth m_growth;
    // Set while a menu asked for from the keyboard is open.
    std::optional<QPoint> m_keyboardMenuAt;
};

}  // namespace velmora
