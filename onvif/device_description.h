#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cameras/onvif_facts.h"
#include "onvif/credentials.h"
#include "onvif/device_service_url.h"
#include "onvif/http_digest.h"
#include "onvif/http_reply.h"
#include "onvif/soap_calls.h"

namespace velmora::onvif {

// What the describer does next for one device.
struct DescribeStep {
    enum class Kind : std::uint8_t { kSend, kLookUp, kDone };
    Kind kind = Kind::kDone;
    DeviceCall call = DeviceCall::kGetSystemDateAndTime;
    std::string body;           // the SOAP envelope
    std::string authorization;  // the Authorization header's value, or empty
};

// Our clock and our randomness, given so the sequence runs the same in a test.
struct DescribeEnvironment {
    std::function<std::int64_t()> utcSeconds;
    std::function<std::string(std::size_t)> randomBytes;
};

// One device's calls, in order, and what each reply decides: the open calls,
// the login (WS-Security UsernameToken, or HTTP Digest where the device asks
// for it; never Basic in the clear), then the calls behind it. At most one
// request of a login is refused: after that the login is not tried again.
class DeviceDescription final {
  public:
    DeviceDescription(OnvifSighting found, std::optional<MacAddress> neighbourMac,
                      std::chrono::milliseconds timeout, DescribeEnvironment environment);

    DescribeStep Begin();
    DescribeStep OnCredential(std::optional<Credential> credential);
    DescribeStep OnResult(const SoapHttpResult& result);
    // The time for the whole device is up.
    void TimedOut();

    bool done() const { return m_done; }
    // The login given was refused by this device.
    bool refused() const { return m_refusals > 0; }
    const std::optional<MacAddress>& lookupMac() const { return m_lookupMac; }
    const DeviceServiceUrl& service() const { return m_service; }
    // What the device let us know, its problem the notes gathered.
    OnvifSighting sighting() const;

  private:
    DescribeStep Send(DeviceCall call);
    DescribeStep Advance();
    DescribeStep Finish(std::string problem);
    DescribeStep OnSoap(const HttpReply& reply);
    DescribeStep OnUnauthorized(const HttpReply& reply);
    DescribeStep OnNotAuthorized();
    std::string SignBody(DeviceCall call);
    std::string CallText() const;

    OnvifSighting m_sighting;
    std::optional<MacAddress> m_lookupMac;
    std::chrono::milliseconds m_timeout;
    DescribeEnvironment m_environment;
    DeviceServiceUrl m_service;
    std::size_t m_next = 0;  // into the call order
    bool m_lookingUp = false;
    bool m_done = false;
    std::optional<Credential> m_credential;
    std::optional<DigestChallenge> m_challenge;
    unsigned m_nonceCount = 0;
    bool m_digestSent = false;  // the request in flight carried an Authorization
    unsigned m_challengesThisCall = 0;
    std::size_t m_refusals = 0;
    std::vector<std::string> m_notes;
};

}  // namespace velmora::onvif
