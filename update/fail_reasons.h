#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Why an upload ended in "Fail", as the operator reads it (UTF-8).
inline constexpr std::string_view kReasonNotDotted = "no dotted IPv4 address";
inline constexpr std::string_view kReasonNoHttpPort = "no HTTP port";
inline constexpr std::string_view kReasonFileCannotBeOpened = "firmware file cannot be opened";
inline constexpr std::string_view kReasonProgressPortUnavailable = "progress port unavailable";
inline constexpr std::string_view kReasonAddressTaken =
    "another upload to the same address is running";
inline constexpr std::string_view kReasonConnectionRefused = "connection refused";
inline constexpr std::string_view kReasonConnectTimeout = "connect time-out";
inline constexpr std::string_view kReasonWriteStalled = "write stalled";
inline constexpr std::string_view kReasonCannotFollowAcks =
    "cannot follow what the camera acknowledges";

// The connection ended before the camera's stack had acknowledged the whole
// request; N is what it had acknowledged, M the request's size.
// "connection reset with N of M bytes acknowledged"
std::string ConnectionResetReason(std::uint64_t acknowledged, std::uint64_t total);
// "connection closed by the camera with N of M bytes acknowledged"
std::string ConnectionClosedReason(std::uint64_t acknowledged, std::uint64_t total);
// "connection lost (ERROR) with N of M bytes acknowledged"
std::string ConnectionLostReason(std::string_view error, std::uint64_t acknowledged,
                                 std::uint64_t total);
// The camera went quiet after it had the whole file: it may be writing its
// flash still, and cutting its power then would ruin it.
std::string NoWriteProgressReason(std::chrono::milliseconds waited);

}  // namespace velmora
