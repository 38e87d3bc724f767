/*
 * Holds the transport's fixed error texts as compile-time string views; being inline, each
 * constant has one definition however many source files include it, and each view points at a
 * literal that never expires.
 */
#pragma once

#include <string_view>

namespace velmora {

// The operator's messages of the transport, letter for letter.
inline constexpr std::string_view kSendSocketCreateFailed = "Send Socket Create Failed!";
inline constexpr std::string_view kSendSocketTtlFailed =
    "Send Socket Mulitdcast Option Setting Failed - MULTICAST_TTL!";
inline constexpr std::string_view kHostNameFailed = "gethostname Failed!";
inline constexpr std::string_view kHostResolveFailed = "gethostbyname Failed!";
inline constexpr std::string_view kRecvSocketCreateFailed = "Recv Socket Create Failed!";
inline constexpr std::string_view kRecvSocketBindFailed = "Recv Socket Binding Failed!";

}  // namespace velmora
