#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/search_packet.h"
#include "protocol/wire_constants.h"

namespace velmora::camsim {

// The ways a camera misbehaves on a firmware upload.
enum class UploadFault : std::uint8_t {
    kDrop,      // resets the connection when half of the body has arrived
    kNoFinish,  // reports write progress up to 90 and never 100
    kStranger,  // reports write progress from an address that is not its own
    kSlowRead,  // reads the upload slowly
    // Reports 100 as soon as the request head arrives, then reads the body
    // slowly through a small receive window and reports 10, 60, 100 after it.
    kEarly100,
    // Reads the body slowly through a small receive window, reports a false 100
    // once falseHundredAt of it is read, and its real progress after it.
    kFalse100,
};
inline constexpr std::size_t kUploadFaultCount = 6;

struct UploadServerOptions {
    std::size_t cameraLimit = 256;  // the first cameras that take uploads
    std::uint16_t progressPort = kWriteProgressPort;
    std::chrono::milliseconds writeStep{20};  // between two write-progress datagrams
    std::size_t slowReadBytesPerSecond = 1024 * 1024;
    bool hash = true;  // off only to time an uploader faster than the hashing
    Ipv4Address strangerAddress = {127, 0, 0, 2};
    double falseHundredAt = 0.7;  // the share of the body read when kFalse100 says 100
    // Per fault, the camera indices it applies to; an empty list means all.
    std::array<std::optional<std::vector<std::size_t>>, kUploadFaultCount> faults;

    bool HasFault(UploadFault fault, std::size_t camera) const;
};

// Reads one "--upload-..." option of velmora-camsim; returns false when the
// name is not one of them, and the error through `error`.
bool ParseUploadOption(std::string_view name, std::string_view value, UploadServerOptions& options,
                       std::string& error);
extern const char* const kUploadUsage;

}  // namespace velmora::camsim
