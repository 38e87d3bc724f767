#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cameras/onvif_facts.h"
#include "net/datagram_drain.h"
#include "onvif/discovery_message.h"
#include "onvif/onvif_search.h"

namespace velmora::onvif {

// What one datagram asks of the search.
struct IntakeResult {
    std::vector<OnvifSighting> found;  // endpoints new to this search: to describe
    std::vector<std::string> byes;     // endpoints that said goodbye
    bool helloOfNew = false;           // an endpoint not known yet announced itself
};

// Reads each discovery datagram of one search: drops what is oversized,
// malformed, foreign or carries a DTD (counted by reason), takes the
// matches to our own Probes once per endpoint and source address, and hands
// on what Hello and Bye say.
class DiscoveryIntake final {
  public:
    explicit DiscoveryIntake(std::size_t maxEndpoints) : m_maxEndpoints(maxEndpoints) {}

    // A Probe of ours: matches that relate to it are taken.
    void AddMessageId(std::string messageId, std::uint64_t round);
    // `at`: since the search's start.
    IntakeResult Take(const DrainedDatagram& datagram, std::chrono::milliseconds at,
                      OnvifSearchCounts& counts);
    std::size_t endpoints() const { return m_known.size(); }

  private:
    using Key = std::pair<Ipv4Address, std::string>;
    void TakeMatches(const DiscoveryMessage& message, std::uint64_t round,
                     const DrainedDatagram& datagram, std::chrono::milliseconds at,
                     OnvifSearchCounts& counts, IntakeResult& result);

    std::size_t m_maxEndpoints;
    std::unordered_map<std::string, std::uint64_t> m_ours;  // MessageID -> round
    std::set<Key> m_known;
};

// What discovery knows of one endpoint, for the describer to go on from.
OnvifSighting SightingOf(const DiscoveryMatch& match);

}  // namespace velmora::onvif
