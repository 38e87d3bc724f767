#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::onvif {

// HTTP Digest (RFC 7616), client side, MD5 and SHA-256, qop "auth".
enum class DigestAlgorithm : std::uint8_t { kMd5, kSha256 };

struct DigestChallenge {
    std::string realm, nonce, opaque;
    DigestAlgorithm algorithm = DigestAlgorithm::kMd5;
    bool qopAuth = false;  // "auth" offered
    bool stale = false;
};

// Why a challenge is not answered.
enum class ChallengeRefusal : std::uint8_t {
    kBasicOnly,    // only Basic offered: a password would cross in the clear
    kUnsupported,  // an algorithm or qop we do not speak (e.g. auth-int only)
    kMalformed,
};

// Picks the strongest Digest challenge among the WWW-Authenticate values of
// one reply (SHA-256 over MD5).
std::variant<DigestChallenge, ChallengeRefusal> ReadChallenge(
    const std::vector<std::string>& wwwAuthenticate);

// The Authorization header's value for one request.
std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view username,
                                std::string_view password, std::string_view method,
                                std::string_view uri, std::string_view clientNonce,
                                unsigned nonceCount);

}  // namespace velmora::onvif
