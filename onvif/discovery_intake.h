#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    bool hello = false;                // any endpoint announced itself
};

// Which matches an intake hands on.
enum class MatchesTaken : std::uint8_t {
    kOncePerEndpoint,  // a search: each endpoint and source once
    kEvery,            // a watch: every match, each one a sign of life
};

// Reads each discovery datagram of one search: drops what is oversized,
// malformed, foreign or carries a DTD (counted by reason), takes the
// matches to our own Probes once per endpoint and source address, and hands
// on what Hello and Bye say.
class DiscoveryIntake final {
  public:
    explicit DiscoveryIntake(std::size_t maxEndpoints,
                             MatchesTaken taken = MatchesTaken::kOncePerEndpoint)
        : m_maxEndpoints(maxEndpoints), m_taken(taken) {}

    // A Probe of ours: matches that relate to it are taken. Only the latest
    // kProbesKept are: a match comes within a second or two of its Probe,
    // and a watch sends Probes without end.
    static constexpr std::size_t kProbesKept = 32;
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
    MatchesTaken m_taken;
    std::unordered_map<std::string, std::uint64_t> m_ours;  // MessageID -> round
    std::deque<std::string> m_oursInOrder;
    std::set<Key> m_known;
};

// What discovery knows of one endpoint, for the describer to go on from.
OnvifSighting SightingOf(const DiscoveryMatch& match);

}  // namespace velmora::onvif
