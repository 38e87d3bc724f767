#include "camsim/onvif_service.h"

#include <algorithm>

#include "camsim/device_responses.h"
#include "camsim/json_line.h"
#include "camsim/soap_scan.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

bool Has(const std::vector<std::size_t>& indices, std::size_t camera) {
    return std::find(indices.begin(), indices.end(), camera) != indices.end();
}

OnvifReply Fault(int status, std::string_view code, std::string_view subcode,
                 std::string_view reason) {
    return {status, {}, SoapEnvelope(SoapFault(code, subcode, reason))};
}

}  // namespace

OnvifService::OnvifService(const std::vector<OnvifIdentity>& identities,
                           const OnvifOptions& options, EventLog* log,
                           std::chrono::steady_clock::time_point start)
    : m_skew(options.clockSkewSeconds), m_slow(options.slow), m_log(log), m_start(start) {
    if (options.user && options.password) {
        m_credentials = Credentials{*options.user, *options.password};
    }
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (!options.Speaks(i)) {
            continue;
        }
        Camera& camera = m_cameras[i];
        camera.identity = identities[i];
        if (m_credentials) {
            camera.login = Has(options.basicOnly, i)    ? Login::kBasic
                           : Has(options.httpDigest, i) ? Login::kDigest
                                                        : Login::kWsSecurity;
        }
    }
}

WallClock::time_point OnvifService::CameraNow() const {
    return WallClock::now() + m_skew;
}

LoginVerdict OnvifService::Judge(Camera& camera, const OnvifRequest& request,
                                 const std::optional<UsernameToken>& token) {
    switch (camera.login) {
        case Login::kNone:
            return LoginVerdict::kAccepted;
        case Login::kBasic:
            return CheckBasic(request.authorization, *m_credentials);
        case Login::kDigest:
            if (!camera.digests) {
                camera.digests = std::make_unique<DigestChallenges>();
            }
            return camera.digests->Check(request.authorization, request.method, *m_credentials);
        case Login::kWsSecurity:
            if (!camera.nonces) {
                camera.nonces = std::make_unique<NonceMemory>();
            }
            return CheckUsernameToken(token, *m_credentials, CameraNow(), *camera.nonces);
    }
    return LoginVerdict::kMissing;
}

OnvifReply OnvifService::Refusal(Camera& camera, LoginVerdict verdict) {
    const std::string reason = "Sender not Authorized (" + std::string(VerdictName(verdict)) + ")";
    if (camera.login == Login::kWsSecurity) {
        // ONVIF answers a refused UsernameToken with HTTP 400 and this fault.
        return Fault(400, "env:Sender", "ter:NotAuthorized", reason);
    }
    OnvifReply reply = Fault(401, "env:Sender", "ter:NotAuthorized", reason);
    reply.headers = camera.login == Login::kDigest
                        ? camera.digests->Challenge()
                        : "WWW-Authenticate: Basic realm=\"" + std::string(kDigestRealm) + "\"\r\n";
    return reply;
}

OnvifReply OnvifService::Handle(std::size_t index, const OnvifRequest& request) {
    Camera& camera = m_cameras.at(index);
    if (request.method != "POST") {
        Log(camera, request, "", "none", "", "method_not_allowed");
        return {405, "Allow: POST\r\n", {}};
    }
    SoapScan scan;
    if (const auto error = ScanSoap(request.body, scan)) {
        Log(camera, request, "", "none", "", "malformed: " + *error);
        return Fault(400, "env:Sender", "ter:WellFormed", *error);
    }
    const std::string_view auth = camera.login == Login::kNone         ? "none"
                                  : camera.login == Login::kWsSecurity ? "wsse"
                                  : camera.login == Login::kDigest     ? "digest"
                                                                       : "basic";
    std::string username;
    if (scan.token) {
        username = scan.token->username;
    } else if (!request.authorization.empty() && camera.login == Login::kDigest) {
        username = DigestParameters(request.authorization.substr(
            std::min<std::size_t>(7, request.authorization.size())))["username"];
    }
    if (!IsOpenCall(scan.action) && camera.login != Login::kNone) {
        const LoginVerdict verdict = Judge(camera, request, scan.token);
        if (verdict != LoginVerdict::kAccepted) {
            Log(camera, request, scan.action, auth, username, VerdictName(verdict));
            return Refusal(camera, verdict);
        }
    }
    const auto body = DeviceResponse(scan.action, camera.identity, CameraNow());
    if (!body) {
        Log(camera, request, scan.action, auth, username, "action_not_supported");
        return Fault(500, "env:Receiver", "ter:ActionNotSupported",
                     "Optional Action Not Implemented");
    }
    Log(camera, request, scan.action, auth, username,
        IsOpenCall(scan.action) || camera.login == Login::kNone ? "open" : "accepted");
    return {200, {}, SoapEnvelope(*body)};
}

void OnvifService::Log(const Camera& camera, const OnvifRequest& request, std::string_view call,
                       std::string_view auth, std::string_view username, std::string_view outcome) {
    JsonLine json;
    json["event"] = "onvif";
    json["t_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - m_start)
                       .count();
    json["mac"] = FormatMacText(camera.identity.mac);
    json["ip"] = FormatDottedAddress(camera.identity.address);
    json["from"] = FormatDottedAddress(request.peer);
    json["path"] = ByteText(request.path);
    json["call"] = ByteText(call);
    json["auth"] = auth;
    // Whether a login came at all, and its user; never its password or digest.
    json["credentials"] = !request.authorization.empty() || !username.empty();
    json["username"] = ByteText(username);
    json["outcome"] = ByteText(outcome);
    json["accepted"] = outcome == "accepted" || outcome == "open";
    m_log->Write(LineText(json));
}

}  // namespace velmora::camsim
