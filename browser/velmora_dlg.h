#pragma once

#include <QDialog>
#include <vector>

#include "browser/camera_table_model.h"
#include "browser/control_ids.h"
#include "browser/main_window_controls.h"
#include "browser/search_cycle.h"
#include "browser/sort_state.h"
#include "protocol/local_addresses.h"
#include "protocol/transport.h"
#include "ui/prompter.h"

namespace velmora {

struct WindowOptions {
    // Fixed for the window's life; nothing turns it on but the one who makes it.
    bool adminMode = false;
    LocalAddressSource source = LocalAddressSource::AllInterfaces();
    SearchTiming timing;
};

// The main window: the command buttons, the search's progress, the firmware
// path and the camera table. It wires the controls to the search cycle, the
// model and the sorting; the protocol lives in those.
class CVelmoraDlg final : public QDialog {
    Q_OBJECT

  public:
    CVelmoraDlg(WindowOptions options, Prompter& prompter, QWidget* parent = nullptr);
    ~CVelmoraDlg() override;

    // The one handler of buttons 1005 to 1017 (the browse button has its own).
    void OnCommandButton(int id);
    // A tick of timer 100 (search) or 200 (end of the search); tests call it to
    // step time.
    void OnTimer(int id);
    void OnColumnClick(int section);
    void OnBrowseButton();
    void EnableCommandButtons(bool enable);
    // A later start of the program asks for this.
    void BringToFront();

    bool adminMode() const { return m_options.adminMode; }
    const MainWindowControls& controls() const { return m_controls; }
    CameraTableModel& model() { return m_model; }
    SearchCycle& searchCycle() { return m_cycle; }
    // Selected rows in list order, top row first.
    std::vector<std::size_t> SelectedRows() const;

  public slots:
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void InitDialog();
    void ConnectControls();
    void FitOuterSize();
    void SendAcknowledgement(const SearchPacket& ack);
    void OnSearchStarted();
    void OnStopRequested();
    void OnSearchEnded();

    WindowOptions m_options;
    Prompter& m_prompter;
    // Declared before what uses it: the cycle goes first, so the receiver has
    // ended before the model and the send socket are released.
    SendSocket m_sender;
    CameraTableModel m_model;
    SearchCycle m_cycle;
    SortState m_sortState;
    MainWindowControls m_controls;
};

}  // namespace velmora
