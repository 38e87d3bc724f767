#include "operations/operation_request.h"

#include "protocol/address_text.h"

namespace velmora {

bool SendsRecord(ListOperation kind) {
    switch (kind) {
        case LST_OP_UPDATE:
        case LST_OP_DHCP:
        case LST_OP_REBOOT:
        case LST_OP_AUTO_IP:
        case LST_OP_MAC_CHANGE:
        case LST_OP_FACTORY_SET:
            return true;
        case LST_OP_ALL_CLEAR:
        case LST_OP_DELETE:
        case LST_OP_WEB:
            return false;
    }
    return false;
}

void WriteOperationRequest(ListOperation kind, SearchPacket& record, bool choice) {
    switch (kind) {
        case LST_OP_UPDATE:
            record.WriteRequestOp(PKT_UPDATE_NOTICE);
            break;
        case LST_OP_REBOOT:
            record.WriteRequestOp(PKT_REBOOT);
            break;
        case LST_OP_FACTORY_SET:
            record.WriteRequestOp(PKT_FACTORY_SET);
            break;
        case LST_OP_MAC_CHANGE:
            record.WriteRequestOp(PKT_MAC_CHANGE);
            break;
        case LST_OP_DHCP:
            record.WriteRequestOp(PKT_DHCP);
            record.setModeFlag(MODE_DHCP, choice);
            break;
        case LST_OP_AUTO_IP:
            record.WriteRequestOp(PKT_AUTO_IP);
            record.setModeFlag(MODE_AUTO_IP, choice);
            break;
        case LST_OP_ALL_CLEAR:
        case LST_OP_DELETE:
        case LST_OP_WEB:
            break;
    }
}

std::string WebAddressText(const SearchPacket& record) {
    return "http://" + FormatDottedAddress(record.ipAddress()) + ":" +
           std::to_string(static_cast<std::int32_t>(record.httpPort()));
}

}  // namespace velmora
