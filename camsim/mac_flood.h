#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "camsim/camera_set.h"

namespace velmora::camsim {

// A device that answers every search with a stream of answers, each with a
// MAC never sent before, at a steady rate from one address: what a watch
// must survive without growing. Aimed at whoever searched last.
class MacFlood final {
  public:
    MacFlood(std::uint64_t perSecond, std::uint64_t seed);

    void Aim(const Ipv4Address& requester, std::uint32_t tag, SimClock::time_point now);
    std::optional<SimClock::time_point> NextDue() const;
    // How many answers are due by `now`, at most `limit`; they count as sent.
    std::size_t TakeDue(SimClock::time_point now, std::size_t limit);
    MacAddress NextMac();
    const Ipv4Address& requester() const { return m_requester; }
    std::uint32_t tag() const { return m_tag; }

  private:
    std::uint64_t DueBy(SimClock::time_point now) const;

    std::uint64_t m_perSecond;
    std::uint32_t m_counter;
    std::optional<SimClock::time_point> m_start;
    std::uint64_t m_sent = 0;
    Ipv4Address m_requester{};
    std::uint32_t m_tag = 0;
};

}  // namespace velmora::camsim
