#include "camsim/mac_flood.h"

#include <algorithm>

namespace velmora::camsim {
namespace {

// A simulator that fell behind catches up this much at most, then skips:
// the rate stays the rate, not a burst after a stall.
constexpr std::chrono::milliseconds kMostBehind{100};

// The first MAC byte of the flood: a local unicast address, neither a
// camera's (0x02) nor a corrupt answer's (0x0A).
constexpr std::uint8_t kFloodMacByte = 0x0E;

std::uint32_t Mixed(std::uint64_t seed) {
    seed += 0x9E3779B97F4A7C15ULL;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>(seed ^ (seed >> 31));
}

}  // namespace

MacFlood::MacFlood(std::uint64_t perSecond, std::uint64_t seed)
    : m_perSecond(perSecond), m_counter(Mixed(seed)) {}

void MacFlood::Aim(const Ipv4Address& requester, std::uint32_t tag, SimClock::time_point now) {
    m_requester = requester;
    m_tag = tag;
    if (!m_start) {
        m_start = now;
    }
}

std::uint64_t MacFlood::DueBy(SimClock::time_point now) const {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - *m_start).count();
    return static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0)) * m_perSecond / 1'000'000;
}

std::optional<SimClock::time_point> MacFlood::NextDue() const {
    if (!m_start) {
        return std::nullopt;
    }
    const auto us = (m_sent + 1) * 1'000'000 / m_perSecond;
    return *m_start + std::chrono::microseconds(us);
}

std::size_t MacFlood::TakeDue(SimClock::time_point now, std::size_t limit) {
    if (!m_start) {
        return 0;
    }
    const std::uint64_t due = DueBy(now);
    const std::uint64_t mostBehind =
        std::max<std::uint64_t>(1, m_perSecond * kMostBehind.count() / 1000);
    if (due > m_sent + mostBehind) {
        m_sent = due - mostBehind;
    }
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(due - m_sent, limit));
    m_sent += taken;
    return taken;
}

MacAddress MacFlood::NextMac() {
    const std::uint32_t n = m_counter++;
    return {kFloodMacByte,
            0x00,
            static_cast<std::uint8_t>(n >> 24),
            static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
}

}  // namespace velmora::camsim
