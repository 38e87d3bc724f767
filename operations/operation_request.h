#pragma once

#include <string>

#include "protocol/search_packet.h"

namespace velmora {

// What SendListOperation does over the selected rows.
enum ListOperation {
    LST_OP_UPDATE,
    LST_OP_ALL_CLEAR,
    LST_OP_DELETE,
    LST_OP_WEB,
    LST_OP_DHCP,
    LST_OP_REBOOT,
    LST_OP_AUTO_IP,
    LST_OP_MAC_CHANGE,
    LST_OP_FACTORY_SET,
};

// True for the kinds that send a record.
bool SendsRecord(ListOperation kind);

// Turns a stored record into the kind's request in place: the op byte, for
// DHCP, Auto IP and MAC change also subOp 1, and for DHCP and Auto IP the one
// named mode bit from the choice. Every other byte stays as stored.
void WriteOperationRequest(ListOperation kind, SearchPacket& record, bool choice = false);

// "http://" + ipAddress + ":" + httpPort as a signed decimal.
std::string WebAddressText(const SearchPacket& record);

}  // namespace velmora
