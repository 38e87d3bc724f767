#include "commands/command_dispatch.h"

#include <algorithm>
#include <utility>

#include "browser/camera_columns.h"
#include "commands/command_checks.h"
#include "commands/command_messages.h"
#include "operations/ip_assignment.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr std::array<int, 4> kRepeatTimerIds = {kIpChangeTimerId, kAutoIpTimerId, kDhcpTimerId,
                                                kMacChangeTimerId};

}  // namespace

CommandDispatch::CommandDispatch(CameraTableModel& model, PacketSender send, CommandHost& host,
                                 CommandPrompts& prompts, Launcher& launcher, RepeatTiming timing,
                                 QObject* parent)
    : QObject(parent),
      m_model(model),
      m_host(host),
      m_prompts(prompts),
      m_launcher(launcher),
      m_timing(timing),
      m_operations(model, std::move(send), launcher,
                   [this](const QString& text) { m_prompts.ShowMessage(text); }) {
    for (std::size_t i = 0; i < kRepeatTimerIds.size(); ++i) {
        const int id = kRepeatTimerIds[i];
        QTimer& timer = m_repetitions[i].timer;
        timer.setInterval(m_timing.interval);
        connect(&timer, &QTimer::timeout, this, [this, id] { OnRepeatTimer(id); });
    }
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
            OnRebootOrFactory(LST_OP_REBOOT);
            break;
        case Command::kAutoIp:
            OnSelectButton(SelectMode::kAutoIp);
            break;
        case Command::kMac:
            OnMacButton();
            break;
        case Command::kFactory:
            OnRebootOrFactory(LST_OP_FACTORY_SET);
            break;
        case Command::kBrowse:
            OnBrowseButton();
            break;
    }
}

void CommandDispatch::OnIpChangeButton() {
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty()) {
        return;
    }
    if (AnyInDhcpMode(m_model.cameras(), rows)) {
        ShowMessage(kDhcpModeOnMessage);
        return;
    }
    const int count = static_cast<int>(rows.size());
    m_ipChange.pending.reset();
    const SearchPacket first = m_model.record(rows.front());
    const std::optional<IpChangeAnswer> answer = m_prompts.AskIpChange(count, first);
    if (!answer) {
        m_host.EnableCommandButtons(true);
        return;
    }
    m_host.EnableCommandButtons(false);
    m_ipChange.pending = answer->record;
    m_ipChange.continuous = answer->continuous;
    m_ipChange.selectedCount = count;
    const SearchPacket& asked = answer->record;
    const bool continuous = answer->continuous;
    Journal("ip_change", rows, [&asked, count, continuous](std::size_t k) {
        if (count < 2) {
            return ChangeSettings{{"ip", FormatDottedAddress(asked.newIpAddress())},
                                  {"netmask", FormatDottedAddress(asked.netMask())},
                                  {"gateway", FormatDottedAddress(asked.gateway())},
                                  {"dns1", FormatDottedAddress(asked.dns1())},
                                  {"dns2", FormatDottedAddress(asked.dns2())}};
        }
        // Several cameras keep their own net mask and DNS.
        return ChangeSettings{
            {"ip", FormatDottedAddress(AssignedAddress(asked.newIpAddress(), k, continuous))},
            {"gateway", FormatDottedAddress(asked.gateway())}};
    });
    StartRepetition(kIpChangeTimerId);
}

void CommandDispatch::OnUpdateButton() {
    const QString path = m_host.FirmwarePath();
    if (const auto refusal = UpdateRefusal(!path.isEmpty(), m_model.cameras())) {
        ShowMessage(*refusal);
        return;
    }
    m_updateFilePath = path;
    m_host.StartUpdate(m_host.SelectedRows(), m_updateFilePath);
}

void CommandDispatch::OnSelectButton(SelectMode mode) {
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty()) {
        return;
    }
    const std::optional<bool> answer = m_prompts.AskSelect(mode, static_cast<int>(rows.size()));
    if (!answer) {
        m_host.EnableCommandButtons(true);
        return;
    }
    m_host.EnableCommandButtons(false);
    const std::string_view name = mode == SelectMode::kDhcp ? "dhcp" : "auto_ip";
    const std::string state = *answer ? "on" : "off";
    Journal(name, rows, [&](std::size_t) { return ChangeSettings{{std::string(name), state}}; });
    if (mode == SelectMode::kDhcp) {
        m_dhcpChoice = *answer;
        StartRepetition(kDhcpTimerId);
    } else {
        m_autoIpChoice = *answer;
        StartRepetition(kAutoIpTimerId);
    }
}

void CommandDispatch::OnRebootOrFactory(ListOperation kind) {
    Journal(kind == LST_OP_REBOOT ? "reboot" : "factory_set", m_host.SelectedRows(),
            [](std::size_t) { return ChangeSettings{}; });
    SendListOperation(kind);
    SendListOperation(LST_OP_DELETE);
    OnCommand(Command::kStart);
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
    const SearchPacket record = m_model.record(rows.front());
    const std::optional<SearchPacket> edited = m_prompts.AskMacChange(1, record);
    if (!edited) {
        m_host.EnableCommandButtons(true);
        return;
    }
    // The cache still maps the camera's address to its old MAC.
    m_launcher.FlushArpCache();
    Journal("mac_change", rows, [&edited](std::size_t) {
        return ChangeSettings{{"mac", FormatMacColumn(edited->newMacAddress())}};
    });
    m_host.EnableCommandButtons(false);
    m_macPending = *edited;
    StartRepetition(kMacChangeTimerId);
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
    OperationInputs inputs;
    inputs.dhcpChoice = m_dhcpChoice;
    inputs.autoIpChoice = m_autoIpChoice;
    if (kind == LST_OP_MAC_CHANGE) {
        inputs.macChangeRecord = m_macPending;
    }
    const std::vector<std::size_t> rows =
        kind == LST_OP_ALL_CLEAR ? std::vector<std::size_t>{} : m_host.SelectedRows();
    m_operations.SendListOperation(kind, rows, inputs);
}

void CommandDispatch::SendIpChange() {
    if (!m_ipChange.pending) {
        return;
    }
    m_operations.SendIpChange(m_host.SelectedRows(), m_ipChange.selectedCount,
                              m_ipChange.continuous, m_ipChange.pending);
}

void CommandDispatch::OnRepeatTimer(int id) {
    Repetition* repetition = RepetitionOf(id);
    if (repetition == nullptr) {
        return;
    }
    if (repetition->counter >= m_timing.sends) {
        repetition->timer.stop();
        repetition->counter = 0;
        if (id == kIpChangeTimerId) {
            m_ipChange.pending.reset();
        } else if (id == kMacChangeTimerId) {
            m_macPending.reset();
        }
        OnCommand(Command::kStart);
        return;
    }
    ++repetition->counter;
    switch (id) {
        case kIpChangeTimerId:
            SendIpChange();
            break;
        case kAutoIpTimerId:
            SendListOperation(LST_OP_AUTO_IP);
            break;
        case kDhcpTimerId:
            SendListOperation(LST_OP_DHCP);
            break;
        case kMacChangeTimerId:
            SendListOperation(LST_OP_MAC_CHANGE);
            break;
        default:
            break;
    }
}

void CommandDispatch::StartRepetition(int timerId) {
    Repetition* repetition = RepetitionOf(timerId);
    repetition->timer.stop();
    repetition->counter = 0;
    repetition->timer.start();
}

void CommandDispatch::Shutdown() {
    for (Repetition& repetition : m_repetitions) {
        repetition.timer.stop();
        repetition.counter = 0;
    }
    m_ipChange.pending.reset();
    m_macPending.reset();
}

bool CommandDispatch::repeating(int timerId) const {
    const Repetition* repetition = RepetitionOf(timerId);
    return repetition != nullptr && repetition->timer.isActive();
}

int CommandDispatch::repeatCounter(int timerId) const {
    const Repetition* repetition = RepetitionOf(timerId);
    return repetition == nullptr ? 0 : repetition->counter;
}

CommandDispatch::Repetition* CommandDispatch::RepetitionOf(int timerId) {
    return const_cast<Repetition*>(std::as_const(*this).RepetitionOf(timerId));
}

const CommandDispatch::Repetition* CommandDispatch::RepetitionOf(int timerId) const {
    const auto found = std::find(kRepeatTimerIds.begin(), kRepeatTimerIds.end(), timerId);
    if (found == kRepeatTimerIds.end()) {
        return nullptr;
    }
    return &m_repetitions[static_cast<std::size_t>(found - kRepeatTimerIds.begin())];
}

void CommandDispatch::Journal(std::string_view command, const std::vector<std::size_t>& rows,
                              const std::function<ChangeSettings(std::size_t)>& asked) {
    if (!m_journal) {
        return;
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        m_journal(
            ChangeRequest{std::string(command), m_model.cameras().row(rows[k]).record, asked(k)});
    }
}

void CommandDispatch::ShowMessage(std::string_view text) {
    m_prompts.ShowMessage(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace velmora
