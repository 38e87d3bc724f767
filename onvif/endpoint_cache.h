#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "cameras/onvif_facts.h"

namespace velmora::onvif {

// What a watch does with one ProbeMatch.
enum class MatchVerdict : std::uint8_t {
    kDescribe,   // new, or its metadata version or source address changed: ask it again
    kPresent,    // described before: its cached facts stand for it, no call made
    kRepeat,     // the same round, source and card once more: nothing new
    kWaiting,    // still being described: its description will say it is there
    kPastLimit,  // a new endpoint while the cache is full: counted, not kept
};

// The devices a watch has described, by endpoint, so that each later match
// is a presence and costs no call. Bounded: a flood of forged endpoints
// fills it to its limit and no further, and endpoints silent long enough
// are dropped with their facts.
class EndpointCache final {
  public:
    explicit EndpointCache(std::size_t maxEndpoints) : m_max(maxEndpoints) {}

    // `found` is what the match said (endpoint, metadata version) and where
    // it came from; on kPresent its facts are replaced by the cached ones.
    MatchVerdict Match(OnvifSighting& found);
    // A description ended; kept only for an endpoint still waiting for it.
    void Keep(const OnvifSighting& described);
    // Drops the endpoints last matched before `since` (none being described).
    std::size_t ForgetSilentSince(std::chrono::milliseconds since);
    std::size_t size() const { return m_entries.size(); }

  private:
    struct Entry {
        std::optional<OnvifFacts> facts;  // none until its first description ended
        Ipv4Address source{};             // that the description went to
        std::uint32_t metadataVersion = 0;
        std::uint64_t round = 0;
        CardIndex card = 0;
        std::chrono::milliseconds matched{0};
        bool describing = false;
    };

    std::size_t m_max;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace velmora::onvif
