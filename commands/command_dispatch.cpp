#include "commands/command_dispatch.h"

#include <algorithm>

#include "commands/command_checks.h"
#include "commands/command_messages.h"
#include "net/local_addresses.h"
#include "operations/address_guard.h"
#include "operations/listed_recheck.h"
#include "protocol/qt_text.h"

namespace velmora {
CommandDispatch::CommandDispatch(CameraTableModel& model, PacketSender send, CommandHost& host,
                                 CommandPrompts& prompts, Launcher& launcher, RepeatTiming timing,
                                 QObject* parent)
    : QObject(parent),
      m_model(model),
      m_host(host),
      m_prompts(prompts),
      m_launcher(launcher),
      m_operations(model, launcher, prompts),
      m_operation(std::move(send), timing),
      m_guard([](const std::vector<AddressMove>& moves, const std::vector<MacAddress>& listed) {
          return GuardNewAddresses(moves, listed);
      }) {
    connect(&m_operation, &RepeatedRequests::allRoundsSent, this, &CommandDispatch::OnRoundsSent);
    connect(&m_operation, &RepeatedRequests::messageRaised, this,
            [this](const QString& text) { m_prompts.ShowMessage(text); });
    // An IP change is verified only when no other device answers for the new address.
    m_operation.setRecheck(
        [this](std::vector<CameraOutcome>& outcomes, const OperationOrder& order) {
            RecheckListedAddresses(outcomes, order, m_model.directory());
            RecheckNewAddresses(outcomes, order);
        });
}

CommandDispatch::~CommandDispatch() {
    Shutdown();
}

void CommandDispatch::OnCommand(Command command) {
    switch (command) {
        case Command::kStart:
            m_host.StartAction();
            break;
        case Command::kIpChange:
            OnIpChangeButton();
            break;
        case Command::kUpdate:
            OnUpdateButton();
            break;
        case Command::kClear:
            SendListOperation(LST_OP_ALL_CLEAR);
            break;
        case Command::kDelete:
            SendListOperation(LST_OP_DELETE);
            break;
        case Command::kWeb:
            SendListOperation(LST_OP_WEB);
            break;
        case Command::kDhcp:
            OnSelectButton(SelectMode::kDhcp);
            break;
        case Command::kReboot:
            OnRebootOrFactory(OperationKind::kReboot);
            break;
        case Command::kAutoIp:
            OnSelectButton(SelectMode::kAutoIp);
            break;
        case Command::kMac:
            OnMacButton();
            break;
        case Command::kFactory:
            OnRebootOrFactory(OperationKind::kFactoryReset);
            break;
        case Command::kBrowse:
            OnBrowseButton();
            break;
    }
}

std::vector<SearchPacket> CommandDispatch::RecordsOf(const std::vector<std::size_t>& rows) const {
    std::vector<SearchPacket> records;
    records.reserve(rows.size());
    for (const std::size_t row : rows) {
        records.push_back(m_model.cameras().row(row).record);
    }
    return records;
}

void CommandDispatch::StartOperation(OperationOrder order) {
    // The cards as the cameras answered when the operator decided.
    SetCards(order, [this](const MacAddress& mac) { return m_model.CardOf(mac); });
    m_operation.Start(std::move(order));
}

void CommandDispatch::OnUpdateButton() {
    const QString path = m_host.FirmwarePath();
    if (const auto refusal =
            UpdateRefusal(!path.isEmpty(), m_model.cameras(), AnySameMac(m_model.directory()))) {
        ShowMessage(*refusal);
        return;
    }
    if (RefusedBeforeSending(m_host.SelectedRows())) {
        return;
    }
    m_updateFilePath = path;
    m_host.StartUpdate(m_host.SelectedRows(), m_updateFilePath);
}

void CommandDispatch::OnSelectButton(SelectMode mode) {
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty() || RefusedBeforeSending(rows)) {
        return;
    }
    const std::vector<SearchPacket> cameras = RecordsOf(rows);
    const std::optional<bool> answer = m_prompts.AskSelect(mode, static_cast<int>(rows.size()));
    if (!answer) {
        m_host.EnableCommandButtons(true);
        return;
    }
    m_host.EnableCommandButtons(false);
    StartOperation(
        ModeOrder(mode == SelectMode::kDhcp ? OperationKind::kDhcp : OperationKind::kAutoIp,
                  cameras, *answer));
}

void CommandDispatch::OnRebootOrFactory(OperationKind kind) {
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty()) {
        // Nothing to send, but the search still starts, as the button's walk does.
        OnCommand(Command::kStart);
        return;
    }
    if (RefusedBeforeSending(rows)) {
        return;
    }
    // The request goes at once; the rows go and the search starts when it is sent.
    StartOperation(RestartOrder(kind, RecordsOf(rows)));
}

void CommandDispatch::OnMacButton() {
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty()) {
        return;
    }
    if (rows.size() != 1) {
        ShowMessage(kMacOneSelectedMessage);
        return;
    }
    if (RefusedBeforeSending(rows)) {
        return;
    }
    const SearchPacket record = m_model.record(rows.front());
    const std::optional<SearchPacket> edited = m_prompts.AskMacChange(1, record);
    if (!edited) {
        m_host.EnableCommandButtons(true);
        return;
    }
    // The cache still maps the camera's address to its old MAC.
    m_launcher.FlushArpCache();
    m_host.EnableCommandButtons(false);
    StartOperation(MacChangeOrder(record, *edited));
}

void CommandDispatch::OnRoundsSent() {
    if (ProvenByRestart(m_operation.kind())) {
        SendListOperation(LST_OP_DELETE);
    }
    OnCommand(Command::kStart);
}

void CommandDispatch::OnBrowseButton() {
    const QString path = m_prompts.PickFirmwareFile();
    if (!path.isEmpty()) {
        m_host.SetFirmwarePath(path);
    }
}

void CommandDispatch::OnDoubleClick() {
    SendListOperation(LST_OP_WEB);
}

void CommandDispatch::OnRightClick() {
    const MenuState state{m_host.SearchRunning(), m_host.UpdateRunning(), m_model.adminMode(),
                          m_host.SelectedRows().size(), m_model.cameras().size()};
    const std::vector<MenuEntry> entries = ContextMenuEntries(state);
    if (entries.empty()) {
        return;
    }
    const std::optional<Command> chosen = m_prompts.ChooseMenuEntry(entries);
    // Only an entry that was offered runs.
    if (chosen && std::any_of(entries.begin(), entries.end(),
                              [&](const MenuEntry& entry) { return entry.command == *chosen; })) {
        OnCommand(*chosen);
    }
}

void CommandDispatch::SendListOperation(ListOperation kind) {
    const std::vector<std::size_t> rows =
        kind == LST_OP_ALL_CLEAR ? std::vector<std::size_t>{} : m_host.SelectedRows();
    m_operations.SendListOperation(kind, rows);
}

void CommandDispatch::Shutdown() {
    m_operation.Shutdown();
}

void CommandDispatch::ShowMessage(std::string_view text) {
    m_prompts.ShowMessage(QStringFromLatin1(text));
}

}  // namespace velmora
