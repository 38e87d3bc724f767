#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camsim/camera_set.h"

namespace velmora::camsim {

// The configuration requests a camera acts on.
enum class ConfigRequest : std::uint8_t {
    kIpChange,
    kDhcp,
    kAutoIp,
    kMacChange,
    kReboot,
    kFactorySet,
};

std::optional<ConfigRequest> ConfigRequestOf(std::uint8_t op);
std::string_view ConfigRequestName(ConfigRequest request);

// What a camera does with a request addressed to it (by its MAC). The camera's
// datagrams keep coming from its own address whatever address it is given:
// the simulation never sends from, or to, an address its network does not
// keep on this machine.
struct ApplyContext {
    const SearchPacket& startup;  // the camera's settings when the run began
    SimClock::time_point now;
    std::chrono::milliseconds rebootQuiet;
};

// Changes the camera as the request says:
// - IP change: newIpAddress becomes its address, with gateway, net mask, DNS;
// - DHCP, Auto IP: the one named mode bit takes the request's value;
// - MAC change: newMacAddress becomes its MAC (the caller checks that no other
//   camera has it);
// - reboot: silent for rebootQuiet, then back with its run time counting from 0;
// - factory set: the address, gateway, net mask, DNS and mode flags it started
//   with, and a reboot; its MAC and version stay.
void ApplyRequest(ConfigRequest kind, const SearchPacket& request, const ApplyContext& context,
                  SimCamera& camera);

// True when the request carries the bytes of the camera's record that no
// field names exactly as the camera sent them.
bool KeepsUninterpretedBytes(const SearchPacket& request, const SearchPacket& record);

// Why a camera changes nothing for this request, or empty when it acts on it.
std::string_view RefusalOf(ConfigRequest kind, const SimCamera& camera);

struct ApplyLog {
    ConfigRequest kind;
    MacAddress addressedMac;
    bool keptBytes = true;
    std::string_view refused;  // why nothing changed, or empty
};

// The log line for an applied (or refused) request: the camera's settings and
// run time after it, times in ms since `start`. An applied reboot or factory set
// also says when the camera answers again (back_at_ms).
std::string FormatApplyLine(const ApplyLog& applied, const SimCamera& camera,
                            SimClock::time_point start, SimClock::time_point now);

}  // namespace velmora::camsim
