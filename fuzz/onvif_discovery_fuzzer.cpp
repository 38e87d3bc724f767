// Reads one datagram as a WS-Discovery message and checks that whatever is
// kept stays within the bounds one datagram may make us hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "onvif/discovery_message.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::onvif;
    const DiscoveryRead read = ReadDiscoveryMessage(std::span<const std::uint8_t>(data, size));
    const auto* message = std::get_if<DiscoveryMessage>(&read);
    if (message == nullptr) {
        return 0;
    }
    Require(message->matches.size() <= 64);
    Require(message->kind == DiscoveryKind::kProbeMatches || message->matches.size() == 1);
    for (const DiscoveryMatch& match : message->matches) {
        Require(!match.endpoint.empty() && match.endpoint.size() <= 1024);
        Require(match.scopes.size() <= 64 && match.xaddrs.size() <= 16);
        for (const char* category : {"name", "hardware", "location"}) {
            for (const char c : ScopeValue(match.scopes, category)) {
                Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
            }
        }
    }
    return 0;
}
