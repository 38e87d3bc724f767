#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "camsim/camera_login.h"
#include "camsim/onvif_identity.h"

namespace velmora::camsim {

// Open to anyone in ONVIF's access classes; every other call needs a login.
bool IsOpenCall(std::string_view action);

// The Body content answering the device-service call, or nullopt for a call
// this camera does not implement.
std::optional<std::string> DeviceResponse(std::string_view action, const OnvifIdentity& identity,
                                          WallClock::time_point cameraNow);

// A whole SOAP 1.2 envelope around a body.
std::string SoapEnvelope(std::string_view body);
// A SOAP 1.2 fault: code env:Sender or env:Receiver, a ter: subcode.
std::string SoapFault(std::string_view code, std::string_view subcode, std::string_view reason);

}  // namespace velmora::camsim
