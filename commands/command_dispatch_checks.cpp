// The checks of CommandDispatch that hold a command back before anything is
// sent: a MAC two devices answer with, and the IP change's new addresses.
#include <algorithm>

#include "commands/command_checks.h"
#include "commands/command_dispatch.h"
#include "commands/command_messages.h"
#include "net/local_addresses.h"
#include "operations/address_guard.h"
#include "protocol/qt_text.h"

namespace velmora {

bool CommandDispatch::RefusedBeforeSending(const std::vector<std::size_t>& rows) {
    const CameraDirectory& cameras = m_model.directory();
    std::string message;
    for (const std::size_t row : rows) {
        const std::string text =
            cameras.RefusalText(cameras.Find(m_model.cameras().row(row).record.macAddress()));
        if (!text.empty()) {
            message += (message.empty() ? "" : "\n") + text;
        }
    }
    if (message.empty()) {
        return false;
    }
    // Both devices would take every request to that MAC, or the camera none.
    ShowMessage(message);
    return true;
}

void CommandDispatch::OnIpChangeButton() {
    if (checkingAddresses()) {
        return;  // one IP change at a time: the menu still offers it while one is probed
    }
    const std::vector<std::size_t> rows = m_host.SelectedRows();
    if (rows.empty()) {
        return;
    }
    if (RefusedBeforeSending(rows)) {
        return;
    }
    if (AnyInDhcpMode(m_model.cameras(), rows)) {
        ShowMessage(kDhcpModeOnMessage);
        return;
    }
    // The cameras are taken now: the table may change while the dialog is open.
    const std::vector<SearchPacket> cameras = RecordsOf(rows);
    const std::optional<IpChangeAnswer> answer =
        m_prompts.AskIpChange(static_cast<int>(cameras.size()), cameras.front());
    if (!answer) {
        m_host.EnableCommandButtons(true);
        return;
    }
    OperationOrder order = IpChangeOrder(cameras, answer->record, answer->continuous);
    if (const auto refusal = IpChangeDialogRefusal(order, AllLocalAddresses().addresses)) {
        // Nothing is sent: the operator sees why and may choose again.
        ShowMessage(*refusal);
        m_host.EnableCommandButtons(true);
        return;
    }
    // Another device answering for a new address would lose the camera, or
    // that device: the new addresses are probed first, off the window's
    // thread, and nothing goes out before the answer.
    const std::vector<AddressMove> moves = MovesOf(order);
    if (const auto conflicts = ListedAddressConflicts(moves, ListedAddresses(m_model.directory()));
        !conflicts.empty()) {
        AddressGuardResult refused;
        for (const AddressConflict& conflict : conflicts) {
            refused.refusals.emplace(MacKey(conflict.camera), conflict.text);
        }
        OnAddressesChecked(order, refused);
        return;
    }
    std::vector<MacAddress> listed;
    for (const CameraRow& row : m_model.cameras().rows()) {
        listed.push_back(row.record.macAddress());
    }
    m_host.EnableCommandButtons(false);
    m_host.ShowStatus(QString::fromUtf8(kCheckingAddressesMessage), {});
    m_guardWork.Start(
        [guard = m_guard, moves, listed = std::move(listed)] { return guard(moves, listed); },
        [this, order](const AddressGuardResult& guard) { OnAddressesChecked(order, guard); });
}

void CommandDispatch::OnAddressesChecked(const OperationOrder& order,
                                         const AddressGuardResult& guard) {
    if (!guard.refusals.empty()) {
        std::string message;
        for (const CameraOrder& camera : order.cameras) {
            const auto refused = guard.refusals.find(MacKey(camera.before.macAddress()));
            if (refused != guard.refusals.end()) {
                message += (message.empty() ? "" : "\n") +
                           FormatMacColumn(camera.before.macAddress()) + ": " + refused->second;
            }
        }
        m_host.ShowStatus({}, {});
        ShowMessage(message);
        m_host.EnableCommandButtons(true);
        return;
    }
    // What the probe could not decide is said, never a reason to hold back.
    if (guard.warnings.empty()) {
        m_host.ShowStatus({}, {});
    } else {
        QStringList details;
        for (const std::string& warning : guard.warnings) {
            details << QString::fromStdString(warning);
        }
        m_host.ShowStatus(details.size() == 1 ? details.front()
                                              : QStringLiteral("%1 new addresses: cannot tell "
                                                               "from this PC")
                                                    .arg(details.size()),
                          details.join(QLatin1Char('\n')));
    }
    StartOperation(order);
}

}  // namespace velmora
