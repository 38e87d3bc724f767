#pragma once

#include "browser/camera_table_model.h"
#include "net/transport.h"

namespace velmora {

// A request to one camera goes out of the card the camera answered on, so
// that no other network hears it; a camera not known yet is asked out of
// every card.
inline TransportError SendToCamera(const SendSocket& sender, const CameraIntake& cameras,
                                   const SearchPacket& request) {
    return sender.SendPacketOn(request, cameras.CardOf(request.macAddress()));
}
inline TransportError SendToCamera(const SendSocket& sender, const CameraTableModel& model,
                                   const SearchPacket& request) {
    return SendToCamera(sender, model.intake(), request);
}

}  // namespace velmora
