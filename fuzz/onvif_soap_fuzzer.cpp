// Reads the input as the reply to every device call, and its lines as the
// WWW-Authenticate values of one reply; checks that nothing read breaks the
// bounds or could be echoed back into a header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "onvif/http_digest.h"
#include "onvif/soap_calls.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr velmora::onvif::DeviceCall kCalls[] = {
    velmora::onvif::DeviceCall::kGetSystemDateAndTime,
    velmora::onvif::DeviceCall::kGetHostname,
    velmora::onvif::DeviceCall::kGetDeviceInformation,
    velmora::onvif::DeviceCall::kGetNetworkInterfaces,
    velmora::onvif::DeviceCall::kGetDNS,
    velmora::onvif::DeviceCall::kGetNetworkDefaultGateway,
    velmora::onvif::DeviceCall::kGetNTP,
};

void CheckReply(const velmora::onvif::SoapRead& read) {
    using namespace velmora::onvif;
    const auto* reply = std::get_if<DeviceReply>(&read);
    if (reply == nullptr) {
        return;
    }
    if (const auto* cards = std::get_if<NetworkInterfacesReply>(reply)) {
        Require(cards->interfaces.size() <= 16);
        for (const NetworkInterfaceReply& card : cards->interfaces) {
            Require(!card.prefixLength || *card.prefixLength <= 32);
        }
    }
}

void CheckChallenge(const std::string& text) {
    using namespace velmora::onvif;
    std::vector<std::string> values;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        values.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const auto read = ReadChallenge(values);
    if (const auto* challenge = std::get_if<DigestChallenge>(&read)) {
        const std::string header = DigestAuthorization(
            *challenge, "user", "password", "POST", "/onvif/device_service", "0123456789abcdef", 1);
        for (const char c : header) {
            Require(c != '\r' && c != '\n');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> body(data, size);
    for (const velmora::onvif::DeviceCall call : kCalls) {
        CheckReply(velmora::onvif::ReadDeviceReply(call, body));
    }
    CheckChallenge(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
