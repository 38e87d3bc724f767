#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace velmora::onvif {

// SOAP-over-UDP's repeats of a multicast message (its retransmission
// algorithm): the message goes once, then MULTICAST_UDP_REPEAT more times,
// the first wait drawn between UDP_MIN_DELAY and UDP_MAX_DELAY, each next
// one doubled, never past UDP_UPPER_DELAY.
inline constexpr std::size_t kMulticastUdpRepeat = 4;
inline constexpr std::chrono::milliseconds kUdpMinDelay{50};
inline constexpr std::chrono::milliseconds kUdpMaxDelay{250};
inline constexpr std::chrono::milliseconds kUdpUpperDelay{500};

// When each copy of one multicast message goes, from its first: 0 and the
// repeats.
std::vector<std::chrono::milliseconds> MulticastSendOffsets(std::mt19937& random);

// One copy of one round's Probe, due at `at` from the search's start.
struct ProbeSend {
    std::chrono::milliseconds at{0};
    std::size_t round = 0;
    bool first = false;  // the round's first copy: its MessageID is made then
};

// Every Probe copy a search still has to send, in time order.
class ProbePlan final {
  public:
    explicit ProbePlan(std::uint32_t seed) : m_random(seed) {}

    // A round starting at `at` (from the search's start), with its repeats;
    // returns its number.
    std::size_t AddRound(std::chrono::milliseconds at);
    // The copies due by `now`, taken out of the plan, in time order.
    std::vector<ProbeSend> TakeDue(std::chrono::milliseconds now);
    // When the next copy is due; nullopt when none is left.
    std::optional<std::chrono::milliseconds> next() const;
    // When the last copy taken went.
    std::optional<std::chrono::milliseconds> lastTaken() const { return m_lastTaken; }
    // A round added whose first copy has not gone yet.
    bool roundWaiting() const;
    std::size_t rounds() const { return m_rounds; }

  private:
    std::mt19937 m_random;
    std::multimap<std::chrono::milliseconds, ProbeSend> m_sends;
    std::optional<std::chrono::milliseconds> m_lastTaken;
    std::size_t m_rounds = 0;
};

}  // namespace velmora::onvif
