#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "camsim/soap_scan.h"

namespace velmora::camsim {

using WallClock = std::chrono::system_clock;

struct Credentials {
    std::string user;
    std::string password;
};

// How a login went; anything but kAccepted is refused.
enum class LoginVerdict {
    kAccepted,
    kMissing,  // no token or no Authorization
    kWrongUser,
    kNotDigest,  // a clear-text password, or a scheme not offered
    kMalformed,  // a nonce or date that does not read
    kStale,      // Created beyond 5 minutes of the camera's clock, or a nonce not ours
    kWrongDigest,
    kReplay,  // a nonce (or nonce count) seen before
};
std::string_view VerdictName(LoginVerdict verdict);

// The nonces one camera has accepted, the oldest forgotten past a bound.
class NonceMemory final {
  public:
    explicit NonceMemory(std::size_t bound = 4096) : m_bound(bound) {}
    // False when the nonce was seen before.
    bool Remember(const std::string& nonce);

  private:
    std::size_t m_bound;
    std::deque<std::string> m_order;
    std::unordered_set<std::string> m_seen;
};

// "2024-05-01T12:00:00Z", with optional fractions and a numeric zone.
std::optional<WallClock::time_point> ParseDateTime(std::string_view text);

inline constexpr std::chrono::minutes kCreatedWindow{5};

// WS-Security UsernameToken with PasswordDigest:
// Base64(SHA1(nonce + created + password)), judged against the camera's clock.
LoginVerdict CheckUsernameToken(const std::optional<UsernameToken>& token,
                                const Credentials& credentials, WallClock::time_point cameraNow,
                                NonceMemory& seen);

// HTTP Basic: "Basic base64(user:password)".
LoginVerdict CheckBasic(std::string_view authorization, const Credentials& credentials);

}  // namespace velmora::camsim
