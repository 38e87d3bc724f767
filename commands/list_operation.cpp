#include "commands/list_operation.h"

#include "operations/ip_assignment.h"

namespace velmora {

ListOperations::ListOperations(CameraTableModel& model, PacketSender send, Launcher& launcher,
                               MessageSink showMessage)
    : m_model(model),
      m_send(std::move(send)),
      m_launcher(launcher),
      m_showMessage(std::move(showMessage)) {}

void ListOperations::SendListOperation(ListOperation kind,
                                       const std::vector<std::size_t>& selectedRows,
                                       const OperationInputs& inputs) {
    if (kind == LST_OP_ALL_CLEAR) {
        m_model.RemoveAllRows();
        return;
    }
    if (selectedRows.empty()) {
        return;
    }
    switch (kind) {
        case LST_OP_DELETE:
            // Removing every selected row at once leaves what the walk from the
            // top, restarted after each removal, leaves.
            m_model.RemoveRows(selectedRows);
            return;
        case LST_OP_WEB:
            for (const std::size_t row : selectedRows) {
                m_launcher.OpenWebPage(QString::fromStdString(WebAddressText(m_model.record(row))));
            }
            return;
        case LST_OP_MAC_CHANGE: {
            if (!inputs.macChangeRecord) {
                return;
            }
            SearchPacket request = *inputs.macChangeRecord;
            WriteOperationRequest(kind, request);
            Send(std::vector<SearchPacket>(selectedRows.size(), request));
            return;
        }
        default:
            break;
    }
    const bool choice = kind == LST_OP_DHCP ? inputs.dhcpChoice : inputs.autoIpChoice;
    std::vector<SearchPacket> requests;
    requests.reserve(selectedRows.size());
    for (const std::size_t row : selectedRows) {
        SearchPacket& record = m_model.record(row);
        WriteOperationRequest(kind, record, choice);
        requests.push_back(record);
    }
    Send(requests);
}

void ListOperations::SendIpChange(const std::vector<std::size_t>& selectedRows, int selectedCount,
                                  bool continuous, const std::optional<SearchPacket>& pending) {
    if (!pending) {
        return;
    }
    if (selectedCount < 2) {
        Send({MakeSingleIpChange(*pending)});
        return;
    }
    const Ipv4Address first = pending->newIpAddress();
    const Ipv4Address gateway = pending->gateway();
    std::vector<SearchPacket> requests;
    requests.reserve(selectedRows.size());
    for (std::size_t k = 0; k < selectedRows.size(); ++k) {
        SearchPacket& record = m_model.record(selectedRows[k]);
        WriteIpChange(record, AssignedAddress(first, k, continuous), gateway);
        requests.push_back(record);
    }
    Send(requests);
}

void ListOperations::Send(const std::vector<SearchPacket>& requests) {
    for (const SearchPacket& request : requests) {
        if (const TransportError error = m_send(request)) {
            m_showMessage(QString::fromStdString(*error));
        }
    }
}

}  // namespace velmora
