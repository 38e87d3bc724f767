#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camsim/onvif_options.h"
#include "camsim/upload_options.h"
#include "protocol/search_packet.h"

namespace velmora::camsim {

inline constexpr std::size_t kMaxCameraCount = 100000;

// How chosen cameras misbehave after a reboot; camera indices from 0.
struct RebootFaults {
    std::vector<std::size_t> neverBack;    // silent for good after any reboot
    std::vector<std::size_t> sameVersion;  // come back from a finished upload unchanged
};

// Chosen cameras that withhold what a verdict would need; camera indices from 0.
struct EvidenceFaults {
    std::vector<std::size_t> ignoreFactory;  // a factory set changes nothing
    std::vector<std::size_t> ignoreReboot;   // a reboot request changes nothing
    std::vector<std::size_t> noRunTime;      // the 231-byte answer, without a run time
    std::vector<std::size_t> zeroRunTime;    // the whole answer, its run time always 0
    std::vector<std::size_t> answerTwice;    // a second, stale record after each answer
};

// Pairs (I, J): camera J answers with camera I's MAC from its own address, as a
// cloned MAC does; requests to that MAC reach camera I only.
struct SameMacPair {
    std::size_t original = 0;
    std::size_t clone = 0;
};

struct CamsimOptions {
    std::size_t count = 0;
    Ipv4Address firstIp = {127, 0, 10, 1};
    // Where the search group is joined; "lo" when no --interface is given.
    std::vector<std::string> interfaceNames;
    std::size_t shortEvery = 0;   // every K-th camera sends the 231-byte answer; 0: none
    std::size_t badEvery = 0;     // every K-th camera also sends a corrupt answer; 0: none
    std::size_t ignoreEvery = 0;  // every K-th camera ignores configuration requests; 0: none
    std::chrono::milliseconds jitter{0};
    // The cameras answer only every K-th search request (1: every one), so a
    // watch sees them miss answers without leaving.
    std::size_t answerEvery = 1;
    // Answers a second, each with a new MAC, from the first camera's address
    // to whoever searched last; 0: no flood.
    std::uint64_t floodPerSecond = 0;
    std::chrono::milliseconds ackQuiet{0};
    std::chrono::milliseconds rebootQuiet{3000};  // a rebooted camera's silence
    std::optional<std::string> logPath;
    std::uint64_t seed = 1;
    bool printCameras = false;
    UploadServerOptions upload;
    OnvifOptions onvif;
    RebootFaults rebootFaults;
    EvidenceFaults evidenceFaults;
    std::vector<SameMacPair> sameMac;
    bool help = false;
};

extern const char* const kUsage;

// Reads the arguments after the program name; on a bad one returns the message.
std::optional<std::string> ParseCamsimOptions(std::span<const std::string_view> arguments,
                                              CamsimOptions& options);

}  // namespace velmora::camsim
