/*
 * Picks the request that follows a report, if any, and writes its operation into a copy of the
 * camera's record.
 */
#include "update/report_requests.h"

namespace velmora {

std::optional<PacketOp> RequestAfterReport(const UpdateProgress& progress) {
    // Exactly 100 is needed: sending at 99 gives no request.
    if (progress.state == UPDATE_SENDING && progress.value == 100) {
        return PKT_UPDATE_NOTICE;
    }
    if (progress.state == UPDATE_FINISH) {
        return PKT_REBOOT;
    }
    return std::nullopt;
}

SearchPacket RequestFor(const SearchPacket& record, PacketOp op) {
    SearchPacket request = record;
    request.WriteRequestOp(op);
    return request;
}

}  // namespace velmora
