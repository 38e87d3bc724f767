#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "browser/camera_table_model.h"
#include "commands/command.h"
#include "commands/command_host.h"
#include "commands/command_prompts.h"
#include "commands/launcher.h"
#include "commands/list_operation.h"
#include "commands/menu_entries.h"
#include "journal/journal_entry.h"
#include "operations/address_guard.h"
#include "operations/background_work.h"
#include "operations/repeated_requests.h"

namespace velmora {

// The command buttons, the context menu and the double click: each command's
// checks and messages, and its dialog through the prompts; what the operator
// confirms becomes an operation, which the operations engine sends, repeats
// and proves. The window hands the job the search that follows (see
// `operation()`); tests step the job's rounds through its own OnTick.
class CommandDispatch final : public QObject {
    Q_OBJECT

  public:
    // Probes the new addresses of an IP change (operations/address_guard);
    // it runs off the window's thread, so it holds values only.
    using AddressGuard = std::function<AddressGuardResult(const std::vector<AddressMove>& moves,
                                                          const std::vector<MacAddress>& listed)>;

    CommandDispatch(CameraTableModel& model, PacketSender send, CommandHost& host,
                    CommandPrompts& prompts, Launcher& launcher, RepeatTiming timing = {},
                    QObject* parent = nullptr);
    ~CommandDispatch() override;

    // Tests put a guard of their own in place of the probe.
    void setAddressGuard(AddressGuard guard) { m_guard = std::move(guard); }
    // True while an IP change waits for the probe of its new addresses.
    bool checkingAddresses() const { return m_guardWork.busy(); }

    // One line per camera when an operation starts, and one with its outcome.
    void setJournal(JournalSink journal) { m_operation.setJournal(std::move(journal)); }

    // Runs a command; does not look at whether its button is enabled.
    void OnCommand(Command command);
    // The "..." button.
    void OnBrowseButton();
    // Double click on the camera table: the selected cameras' web pages.
    void OnDoubleClick();
    // Right click on the camera table: the menu, then the chosen entry.
    void OnRightClick();

    void SendListOperation(ListOperation kind);
    // Stops the operation without a verdict; the window is going.
    void Shutdown();

    const QString& updateFilePath() const { return m_updateFilePath; }
    // The operation the last confirmed command started.
    RepeatedRequests& operation() { return m_operation; }
    const RepeatedRequests& operation() const { return m_operation; }

  private:
    void OnIpChangeButton();
    void OnUpdateButton();
    void OnSelectButton(SelectMode mode);
    void OnRebootOrFactory(OperationKind kind);
    void OnMacButton();
    void OnAddressesChecked(const OperationOrder& order, const AddressGuardResult& guard);
    void OnRoundsSent();
    void StartOperation(OperationOrder order);
    void ShowMessage(std::string_view text);
    std::vector<SearchPacket> RecordsOf(const std::vector<std::size_t>& rows) const;
    // Shows why when two devices answer as a selected camera's MAC, or a
    // selected camera speaks ONVIF only: nothing is sent.
    bool RefusedBeforeSending(const std::vector<std::size_t>& rows);

    CameraTableModel& m_model;
    CommandHost& m_host;
    CommandPrompts& m_prompts;
    Launcher& m_launcher;
    ListOperations m_operations;
    RepeatedRequests m_operation;
    QString m_updateFilePath;
    AddressGuard m_guard;
    BackgroundWork m_guardWork{this};
};

}  // namespace velmora
