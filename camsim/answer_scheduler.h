#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <queue>
#include <random>
#include <vector>

#include "camsim/camera_set.h"

namespace velmora::camsim {

// One answer waiting for its moment.
struct PendingAnswer {
    SimClock::time_point due;
    std::uint64_t sequence = 0;  // keeps answers due at the same moment in request order
    std::uint32_t camera = 0;
    Ipv4Address requester{};
    std::uint32_t tag = 0;
};

// Delays every answer by a random 0..jitter, all in one queue: thousands of
// cameras need no thread or timer each.
class AnswerScheduler final {
  public:
    AnswerScheduler(std::uint64_t seed, std::chrono::milliseconds jitter);

    void Schedule(std::uint32_t camera, const Ipv4Address& requester, std::uint32_t tag,
                  SimClock::time_point now);
    std::optional<SimClock::time_point> NextDue() const;
    // Moves the answers due by `now` to `out`, earliest first, at most `limit`.
    void TakeDue(SimClock::time_point now, std::size_t limit, std::vector<PendingAnswer>& out);
    std::size_t size() const { return m_queue.size(); }

  private:
    struct Later {
        bool operator()(const PendingAnswer& a, const PendingAnswer& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    std::mt19937_64 m_random;
    std::uniform_int_distribution<std::int64_t> m_delayUs;
    std::priority_queue<PendingAnswer, std::vector<PendingAnswer>, Later> m_queue;
    std::uint64_t m_sequence = 0;
};

}  // namespace velmora::camsim
