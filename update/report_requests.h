#pragma once

#include <optional>

#include "protocol/search_packet.h"
#include "update/update_progress.h"

namespace velmora {

// The request that goes to the reporting camera, and to it only, upon one of
// its upload's reports: the update notice when the upload reaches 100 %, the
// reboot when the camera has written its flash.
std::optional<PacketOp> RequestAfterReport(const UpdateProgress& progress);

// The camera's own record turned into that request.
SearchPacket RequestFor(const SearchPacket& record, PacketOp op);

}  // namespace velmora
