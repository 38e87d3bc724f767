#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>
#include <QTimer>

#include "browser/camera_table_model.h"
#include "journal/change_request.h"
#include "commands/command.h"
#include "commands/command_host.h"
#include "commands/command_prompts.h"
#include "commands/launcher.h"
#include "commands/list_operation.h"
#include "commands/menu_entries.h"

namespace velmora {

// The repeated configuration requests' timers.
enum RepeatTimerId : int {
    kIpChangeTimerId = 300,
    kAutoIpTimerId = 400,
    kDhcpTimerId = 500,
    kMacChangeTimerId = 600,
};

// Takes each change request as it is decided (the journal keeps them).
using ChangeSettings = std::map<std::string, std::string>;
using ChangeRequestSink = std::function<void(const ChangeRequest&)>;

struct RepeatTiming {
    std::chrono::milliseconds interval{200};
    int sends = 5;
};

// The command buttons, the context menu and the double click: each command's
// checks and messages, its dialog through the prompts, and the five-fold
// repetition of the configuration requests. The window and the command line
// both drive it; tick handlers are public so that tests can step time.
class CommandDispatch final : public QObject {
    Q_OBJECT

  public:
    CommandDispatch(CameraTableModel& model, PacketSender send, CommandHost& host,
                    CommandPrompts& prompts, Launcher& launcher, RepeatTiming timing = {},
                    QObject* parent = nullptr);
    ~CommandDispatch() override;

    // Every command that changes cameras gives it one line per camera when it
    // is decided, not one per repeated round.
    void setJournal(ChangeRequestSink journal) { m_journal = std::move(journal); }

    // Runs a command; does not look at whether its button is enabled.
    void OnCommand(Command command);
    // The "..." button.
    void OnBrowseButton();
    // Double click on the camera table: the selected cameras' web pages.
    void OnDoubleClick();
    // Right click on the camera table: the menu, then the chosen entry.
    void OnRightClick();
    // A chosen menu entry runs the button's or the operation's code; its
    // number never reaches OnCommandButton.
    void RunMenuCommand(Command command);

    void SendListOperation(ListOperation kind);
    void SendIpChange();
    // Ticks of timers 300, 400, 500 and 600; other ids are ignored.
    void OnRepeatTimer(int id);
    // Stops every repetition and frees the pending records; the window is going.
    void Shutdown();

    bool repeating(int timerId) const;
    int repeatCounter(int timerId) const;
    const std::optional<SearchPacket>& ipChangePending() const { return m_ipChange.pending; }
    const std::optional<SearchPacket>& macChangePending() const { return m_macPending; }
    bool ipChangeContinuous() const { return m_ipChange.continuous; }
    bool dhcpChoice() const { return m_dhcpChoice; }
    bool autoIpChoice() const { return m_autoIpChoice; }
    const QString& updateFilePath() const { return m_updateFilePath; }

  private:
    struct Repetition {
        QTimer timer;
        int counter = 0;
    };
    // Each repetition has its own pending record, so neither can send the
    // other's record, nor one already freed.
    struct IpChangeState {
        std::optional<SearchPacket> pending;
        bool continuous = false;
        int selectedCount = 0;
    };

    Repetition* RepetitionOf(int timerId);
    const Repetition* RepetitionOf(int timerId) const;
    void StartRepetition(int timerId);
    void OnIpChangeButton();
    void OnUpdateButton();
    void OnSelectButton(SelectMode mode);
    void OnRebootOrFactory(ListOperation kind);
    void OnMacButton();
    void ShowMessage(std::string_view text);
    // One line per row: its settings now and `asked(k)` for the k-th row.
    void Journal(std::string_view command, const std::vector<std::size_t>& rows,
                 const std::function<ChangeSettings(std::size_t)>& asked);

    CameraTableModel& m_model;
    CommandHost& m_host;
    CommandPrompts& m_prompts;
    Launcher& m_launcher;
    RepeatTiming m_timing;
    ListOperations m_operations;
    std::array<Repetition, 4> m_repetitions;  // 300, 400, 500, 600
    IpChangeState m_ipChange;
    std::optional<SearchPacket> m_macPending;
    bool m_dhcpChoice = false;
    bool m_autoIpChoice = false;
    QString m_updateFilePath;
    ChangeRequestSink m_journal;
};

}  // namespace velmora
