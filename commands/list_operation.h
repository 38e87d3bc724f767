#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "browser/camera_table_model.h"
#include "commands/launcher.h"
#include "operations/operation_request.h"
#include "protocol/search_packet.h"
#include "protocol/transport.h"

namespace velmora {

using PacketSender = std::function<TransportError(const SearchPacket&)>;
using MessageSink = std::function<void(const QString&)>;

// What the repeated requests carry besides the rows' own records.
struct OperationInputs {
    bool dhcpChoice = false;
    bool autoIpChoice = false;
    std::optional<SearchPacket> macChangeRecord;  // the MAC change's pending record
};

// The operations that work row by row over the selected cameras, and the IP
// change batch. Every request is written into its record in place first and
// sent afterwards, so that a message shown on a failed send (and whatever the
// window does meanwhile) cannot leave the walk holding a row that is gone.
class ListOperations final {
  public:
    ListOperations(CameraTableModel& model, PacketSender send, Launcher& launcher,
                   MessageSink showMessage);

    // `selectedRows` in list order. Nothing happens without a selection,
    // except for LST_OP_ALL_CLEAR, which empties the table regardless.
    void SendListOperation(ListOperation kind, const std::vector<std::size_t>& selectedRows,
                           const OperationInputs& inputs = {});

    // One tick of the IP change repetition. One camera: a copy of the pending
    // record goes out, rows untouched. Several: each selected row's own record
    // gets its address and the pending gateway, and is sent.
    void SendIpChange(const std::vector<std::size_t>& selectedRows, int selectedCount,
                      bool continuous, const std::optional<SearchPacket>& pending);

  private:
    void Send(const std::vector<SearchPacket>& requests);

    CameraTableModel& m_model;
    PacketSender m_send;
    Launcher& m_launcher;
    MessageSink m_showMessage;
};

}  // namespace velmora
