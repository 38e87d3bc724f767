#pragma once

#include <map>
#include <string>

#include "protocol/search_packet.h"

namespace velmora {

// A request that changes a listed camera, as the code that decides it knows
// it: what is asked ("ip_change", "dhcp", "auto_ip", "mac_change", "reboot",
// "factory_set", "firmware_update"), the camera's record before, and the
// settings asked for by name ("ip", "dhcp", ...). Whoever keeps a record of
// changes (the journal) takes it from here.
struct ChangeRequest {
    std::string command;
    SearchPacket before;
    std::map<std::string, std::string> asked;
    std::string label;  // from a plan, or empty
};

}  // namespace velmora
