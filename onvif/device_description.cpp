#include "onvif/device_description.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "onvif/device_reply_facts.h"
#include "onvif/utc_text.h"

namespace velmora::onvif {
namespace {

// The calls in the order they are made; the login is looked up before the first
// call behind it.
constexpr std::array kCalls{
    DeviceCall::kGetSystemDateAndTime,
    DeviceCall::kGetHostname,
    DeviceCall::kGetDeviceInformation,
    DeviceCall::kGetNetworkInterfaces,
    DeviceCall::kGetDNS,
    DeviceCall::kGetNetworkDefaultGateway,
    DeviceCall::kGetNTP,
};
constexpr std::size_t kFirstBehindLogin = 2;
// Fresh challenges answered for one call (a stale nonce); a device asking more is not honest.
constexpr unsigned kMaxChallengesPerCall = 2;

}  // namespace

namespace {

const char* DropText(SoapDrop drop) {
    switch (drop) {
        case SoapDrop::kOversized:
            return "reply too large";
        case SoapDrop::kDoctype:
            return "reply carries a DOCTYPE";
        case SoapDrop::kMalformed:
            return "malformed reply";
        case SoapDrop::kUnexpected:
            return "unexpected reply";
    }
    return "unreadable reply";
}

std::string DurationText(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char signedByte : bytes) {
        const auto byte = static_cast<unsigned char>(signedByte);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

void Scrub(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    std::atomic_signal_fence(std::memory_order_seq_cst);
    secret.clear();
}

}  // namespace

DeviceDescription::DeviceDescription(OnvifSighting found, std::optional<MacAddress> neighbourMac,
                                     std::chrono::milliseconds timeout,
                                     DescribeEnvironment environment)
    : m_sighting(std::move(found)),
      m_lookupMac(neighbourMac),
      m_timeout(timeout),
      m_environment(std::move(environment)) {}

DescribeStep DeviceDescription::Begin() {
    OnvifFacts& facts = m_sighting.facts;
    facts.access = OnvifAccess::kUnreachable;
    DeviceServiceChoice choice = ChooseDeviceService(facts.xaddrs, m_sighting.source);
    facts.staleXaddr = choice.stale;
    if (!choice.service) {
        return Finish(std::move(choice.problem));
    }
    m_service = std::move(*choice.service);
    facts.deviceService = m_service.url;
    facts.httpPort = m_service.port;
    if (m_lookupMac) {
        facts.mac = m_lookupMac;
        facts.macFromNeighbours = true;
    }
    return Send(kCalls[m_next]);
}

DescribeStep DeviceDescription::OnCredential(std::optional<Credential> credential) {
    if (m_done || !m_lookingUp) {
        return {};
    }
    m_lookingUp = false;
    m_credential = std::move(credential);
    return Send(kCalls[m_next]);
}

DescribeStep DeviceDescription::OnResult(const SoapHttpResult& result) {
    if (m_done || m_lookingUp) {
        return {};
    }
    if (result.failure == HttpFailure::kTimedOut) {
        TimedOut();
        return {};
    }
    if (result.failure != HttpFailure::kNone) {
        return Finish(CallText() + ": " + result.error);
    }
    const int status = result.reply.status;
    if (status == 401) {
        return OnUnauthorized(result.reply);
    }
    if (status == 200 || status == 400 || status == 500) {
        return OnSoap(result.reply);
    }
    return Finish(CallText() + ": HTTP " + std::to_string(status));
}

void DeviceDescription::TimedOut() {
    if (!m_done) {
        Finish("timed out after " + DurationText(m_timeout) + " at " +
               (m_lookingUp ? std::string("the credential look-up") : CallText()));
    }
}

OnvifSighting DeviceDescription::sighting() const {
    OnvifSighting described = m_sighting;
    std::string problem;
    for (const std::string& note : m_notes) {
        problem += (problem.empty() ? "" : "; ") + note;
    }
    described.facts.problem = std::move(problem);
    return described;
}

DescribeStep DeviceDescription::Send(DeviceCall call) {
    DescribeStep step{DescribeStep::Kind::kSend, call, {}, {}};
    m_digestSent = false;
    if (!m_credential || m_next < kFirstBehindLogin) {
        step.body = MakeDeviceRequest(call);
    } else if (m_challenge) {
        // The device asked for HTTP Digest: the login goes there alone, so a
        // second token in the body gives it no second chance to refuse.
        step.body = MakeDeviceRequest(call);
        step.authorization = DigestAuthorization(
            *m_challenge, m_credential->username, m_credential->password, "POST", m_service.target,
            Hex(m_environment.randomBytes(16)), ++m_nonceCount);
        m_digestSent = true;
    } else {
        step.body = SignBody(call);
    }
    return step;
}

std::string DeviceDescription::SignBody(DeviceCall call) {
    const std::int64_t deviceNow =
        m_environment.utcSeconds() + m_sighting.facts.clockOffsetS.value_or(0);
    UsernameToken token{m_credential->username, m_credential->password,
                        m_environment.randomBytes(16), FormatUtcSeconds(deviceNow)};
    std::string body = MakeDeviceRequest(call, &token);
    Scrub(token.password);
    return body;
}

DescribeStep DeviceDescription::Advance() {
    if (m_next == kFirstBehindLogin) {
        m_sighting.facts.access = m_credential ? OnvifAccess::kSigned : OnvifAccess::kOpen;
    }
    ++m_next;
    m_challengesThisCall = 0;
    if (m_next == kCalls.size()) {
        return Finish({});
    }
    if (m_next == kFirstBehindLogin) {
        m_lookingUp = true;
        return {DescribeStep::Kind::kLookUp, kCalls[m_next], {}, {}};
    }
    return Send(kCalls[m_next]);
}

DescribeStep DeviceDescription::Finish(std::string problem) {
    if (!problem.empty()) {
        m_notes.push_back(std::move(problem));
    }
    m_done = true;
    m_credential.reset();
    return {};
}

DescribeStep DeviceDescription::OnSoap(const HttpReply& reply) {
    const SoapRead read = ReadDeviceReply(kCalls[m_next], reply.body);
    if (const auto* said = std::get_if<DeviceReply>(&read)) {
        ApplyDeviceReply(m_sighting.facts, *said, m_environment.utcSeconds());
        return Advance();
    }
    if (const auto* fault = std::get_if<SoapFault>(&read)) {
        if (fault->notAuthorized) {
            return OnNotAuthorized();
        }
        m_notes.push_back(CallText() + ": fault " +
                          (fault->reason.empty() ? fault->subcode : fault->reason));
        return Advance();
    }
    return Finish(CallText() + ": " + DropText(std::get<SoapDrop>(read)));
}

DescribeStep DeviceDescription::OnNotAuthorized() {
    if (m_next < kFirstBehindLogin) {
        m_notes.push_back(CallText() + ": not authorized");
        return Advance();
    }
    if (!m_credential) {
        m_sighting.facts.access = OnvifAccess::kNeedsCredentials;
        return Finish("needs credentials");
    }
    ++m_refusals;
    m_sighting.facts.access = OnvifAccess::kNotAuthorized;
    return Finish("refused: not authorized");
}

DescribeStep DeviceDescription::OnUnauthorized(const HttpReply& reply) {
    if (reply.wwwAuthenticate.empty() || m_next < kFirstBehindLogin || !m_credential) {
        return OnNotAuthorized();
    }
    const auto challenge = ReadChallenge(reply.wwwAuthenticate);
    if (const auto* refusal = std::get_if<ChallengeRefusal>(&challenge)) {
        if (m_digestSent) {
            return OnNotAuthorized();
        }
        m_sighting.facts.access = OnvifAccess::kNeedsCredentials;
        return Finish(*refusal == ChallengeRefusal::kBasicOnly
                          ? "refused: the camera offers only Basic authentication over plain HTTP"
                          : "refused: the camera asks for an HTTP authentication we do not speak");
    }
    const auto& digest = std::get<DigestChallenge>(challenge);
    if (m_digestSent && !digest.stale) {
        return OnNotAuthorized();
    }
    if (++m_challengesThisCall > kMaxChallengesPerCall) {
        return Finish(CallText() + ": the device keeps asking for a new login challenge");
    }
    m_challenge = digest;
    m_nonceCount = 0;
    return Send(kCalls[m_next]);
}

std::string DeviceDescription::CallText() const {
    return std::string(DeviceCallName(kCalls[std::min(m_next, kCalls.size() - 1)]));
}

}  // namespace velmora::onvif
