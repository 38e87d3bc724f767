#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camsim/camsim_options.h"
#include "protocol/search_packet.h"

namespace velmora::camsim {

using SimClock = std::chrono::steady_clock;

// Room for every datagram a camera sends, the over-long fault included.
inline constexpr std::size_t kMaxDatagram = 256;
using DatagramBuffer = std::array<std::uint8_t, kMaxDatagram>;

// The ways a corrupt answer is wrong; each must be dropped by the program.
enum class AnswerFault : std::uint8_t {
    kWrongMagic,  // magic bytes in reverse order
    kAckOp,       // op 3 instead of 2
    kUfiVersion,  // version text "Ufi" followed by digits
    kCutShort,    // 230 bytes
    kTooLong,     // 236 bytes
};
inline constexpr std::size_t kAnswerFaultCount = 5;
std::string_view FaultName(AnswerFault fault);

// Bytes of the record that no field names: filled at random, so that the
// program is seen to carry them back unchanged in every request it builds.
inline constexpr std::array<std::pair<std::size_t, std::size_t>, 4> kUninterpretedRanges = {
    {{2, 4}, {22, 32}, {52, 64}, {68, 196}}};

// One simulated camera: what it says about itself and what it remembers.
struct SimCamera {
    Ipv4Address address{};  // every datagram of the camera comes from here
    // Its answer; the request's tag is written in per answer. Its run time is the
    // one the camera had at bootedAt, and counts on from there.
    SearchPacket record;
    bool shortAnswer = false;
    bool zeroRunTime = false;          // the whole answer, its run time 0
    bool answersTwice = false;         // then a stale record: the one it started with
    bool ignoresRequests = false;      // answers searches, changes for nothing
    bool ignoresFactorySet = false;    // a factory set changes nothing
    bool ignoresReboot = false;        // a reboot request changes nothing
    bool onvifOnly = false;            // silent to the record, heard only over ONVIF
    std::optional<AnswerFault> fault;  // a corrupt answer sent alongside the good one
    SimClock::time_point quietUntil{};
    SimClock::time_point bootedAt{};
};

// The run time the camera answers with at `now`: its record's run time plus the
// whole seconds since bootedAt; 0 for a camera whose answer carries none.
std::uint32_t RunTimeAt(const SimCamera& camera, SimClock::time_point now);

// The cameras of one run: camera i depends only on the seed, its address and
// i, so a larger count adds cameras without changing the first ones. The MAC
// holds the address, so runs with distinct address ranges never share a MAC.
std::optional<std::string> GenerateCameras(const CamsimOptions& options,
                                           std::vector<SimCamera>& cameras);

// The corrupt answers carry a MAC that no camera has, so listing one would
// show as an extra row.
MacAddress FaultMac(const MacAddress& cameraMac);

// Writes the datagram, with the run time at `now`, into `out` and returns its length.
std::size_t WriteAnswer(const SimCamera& camera, std::uint32_t tag, SimClock::time_point now,
                        DatagramBuffer& out);
std::size_t WriteFaultAnswer(const SimCamera& camera, std::uint32_t tag, SimClock::time_point now,
                             DatagramBuffer& out);

// One JSON line with the camera's raw values at the start, for --print-cameras.
std::string DescribeCamera(const SimCamera& camera);

}  // namespace velmora::camsim
