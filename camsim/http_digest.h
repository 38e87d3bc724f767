#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "camsim/camera_login.h"

namespace velmora::camsim {

inline constexpr std::string_view kDigestRealm = "velmora-camsim";

// HTTP Digest (RFC 7616) as one camera offers it: a SHA-256 and an MD5
// challenge, qop "auth", each nonce the camera's own and each nonce count
// taken once.
class DigestChallenges final {
  public:
    explicit DigestChallenges(std::size_t bound = 1024) : m_bound(bound) {}
    // The WWW-Authenticate header lines of a 401, each ending in CRLF.
    std::string Challenge();
    // Judges an Authorization header for a request with this method.
    LoginVerdict Check(std::string_view authorization, std::string_view method,
                       const Credentials& credentials);

  private:
    std::size_t m_bound;
    std::deque<std::string> m_order;
    std::unordered_map<std::string, std::uint64_t> m_lastCount;  // by nonce; 0 none yet
};

// The name="value" (or bare value) pairs after "Digest ".
std::unordered_map<std::string, std::string> DigestParameters(std::string_view header);

}  // namespace velmora::camsim
