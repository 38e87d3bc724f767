#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/search_packet.h"

namespace velmora {

// One address a MAC answered from, over which search requests and until when.
// Rounds in 32 bits: a watch that asks every second wraps after a century.
struct HeardSource {
    Ipv4Address address{};
    std::uint32_t answers = 0;
    std::uint32_t firstRound = 0;
    std::uint32_t lastRound = 0;
    std::chrono::milliseconds lastAt{0};
};

// The addresses one MAC answered from, bounded: the rule of the same_mac flag
// for the directory and the watch alike. Two devices answer as one MAC when
// two sources answered in overlapping request rounds; a camera that took a
// new address answers from it afterwards only, and one source giving two
// records is one camera. An unknown source (0.0.0.0) is not counted.
class SourceHistory final {
  public:
    static constexpr std::size_t kMaxSources = 4;

    // Whether this answer made two sources overlap for the first time.
    bool Hear(const Ipv4Address& source, std::uint64_t round, std::chrono::milliseconds at);
    // The sources that overlap another, in the order first heard.
    std::vector<Ipv4Address> Together() const;
    bool sameMac() const { return m_count > 1 && !Together().empty(); }
    // Drops the sources not heard since `before`; whether any went.
    bool ForgetSilentSince(std::chrono::milliseconds before);

    std::size_t size() const { return m_count; }

  private:
    HeardSource& at(std::size_t i) { return i == 0 ? m_first : m_more[i - 1]; }
    const HeardSource& at(std::size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }

    // The first inline: a hundred thousand cameras with one source each need
    // no allocation and little room.
    HeardSource m_first;
    std::vector<HeardSource> m_more;
    std::uint8_t m_count = 0;
};

// "two devices answer as M: from A and from B"; empty with fewer than two.
std::string SameMacText(const MacAddress& mac, const std::vector<Ipv4Address>& sources);

}  // namespace velmora
