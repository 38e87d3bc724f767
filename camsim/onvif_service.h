#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "camsim/camera_login.h"
#include "camsim/event_log.h"
#include "camsim/http_digest.h"
#include "camsim/onvif_identity.h"
#include "camsim/onvif_options.h"

namespace velmora::camsim {

struct OnvifRequest {
    std::string_view method;
    std::string_view path;
    std::string_view authorization;  // the header's value, or empty
    std::string_view body;
    Ipv4Address peer{};
};

struct OnvifReply {
    int status = 200;
    std::string headers;  // extra header lines, each ending in CRLF
    std::string body;
};

// The device service of the ONVIF cameras: reads each call, asks for the login
// the camera wants, answers or refuses, and logs the call without its secret.
// Used from the HTTP thread only.
class OnvifService final {
  public:
    // identities[i] belongs to camera i; only cameras that speak ONVIF are served.
    OnvifService(const std::vector<OnvifIdentity>& identities, const OnvifOptions& options,
                 EventLog* log, std::chrono::steady_clock::time_point start);

    bool Serves(std::size_t camera) const { return m_cameras.contains(camera); }
    OnvifReply Handle(std::size_t camera, const OnvifRequest& request);
    std::chrono::milliseconds replyDelay() const { return m_slow; }
    // The camera's own clock: ours, skewed.
    WallClock::time_point CameraNow() const;

  private:
    enum class Login { kNone, kWsSecurity, kDigest, kBasic };
    struct Camera {
        OnvifIdentity identity;
        Login login = Login::kNone;
        std::unique_ptr<NonceMemory> nonces;  // made at the first login
        std::unique_ptr<DigestChallenges> digests;
    };
    LoginVerdict Judge(Camera& camera, const OnvifRequest& request,
                       const std::optional<UsernameToken>& token);
    OnvifReply Refusal(Camera& camera, LoginVerdict verdict);
    void Log(const Camera& camera, const OnvifRequest& request, std::string_view call,
             std::string_view auth, std::string_view username, std::string_view outcome);

    std::unordered_map<std::size_t, Camera> m_cameras;
    std::optional<Credentials> m_credentials;
    std::chrono::seconds m_skew;
    std::chrono::milliseconds m_slow;
    EventLog* m_log;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace velmora::camsim
