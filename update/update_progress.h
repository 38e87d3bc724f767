#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum UpdateState : std::int32_t {
    UPDATE_SENDING = 0,         // value: the upload percentage
    UPDATE_WRITING = 1,         // the request is written; the camera writes its flash
    UPDATE_WRITE_PROGRESS = 2,  // value: the camera's write percentage
    UPDATE_FINISH = 3,          // value: 100
    UPDATE_FAIL = 4,            // value: the last percentage
};

// One report of an uploader. slot names the uploader, row the camera's row
// when the update started (for diagnostics only: rows move while it runs).
struct UpdateProgress {
    std::int32_t state = UPDATE_SENDING;
    std::int32_t slot = 0;
    std::int32_t row = 0;
    std::int32_t value = 0;

    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

inline constexpr std::uint8_t kWriteFinished = 100;
inline constexpr std::string_view kUpdateWritingText = "Writing..";
inline constexpr std::string_view kUpdateFinishText = "Finish";
inline constexpr std::string_view kUpdateFailText = "Fail";

// The UPDATE column's text for a report, or nothing for an unknown state.
std::optional<std::string> UpdateColumnText(std::int32_t state, std::int32_t value);

// The camera's write percentage: the first byte of the datagram as a signed
// 8-bit number. An empty datagram carries none.
std::optional<int> WritePercentOf(std::span<const std::uint8_t> datagram);

}  // namespace velmora
