#include "camsim/answer_scheduler.h"

namespace velmora::camsim {

AnswerScheduler::AnswerScheduler(std::uint64_t seed, std::chrono::milliseconds jitter)
    : m_random(seed),
      m_delayUs(0, std::chrono::duration_cast<std::chrono::microseconds>(jitter).count()) {}

void AnswerScheduler::Schedule(std::uint32_t camera, const Ipv4Address& requester,
                               std::uint32_t tag, SimClock::time_point now) {
    const std::chrono::microseconds delay(m_delayUs(m_random));
    m_queue.push({now + delay, m_sequence++, camera, requester, tag});
}

std::optional<SimClock::time_point> AnswerScheduler::NextDue() const {
    if (m_queue.empty()) {
        return std::nullopt;
    }
    return m_queue.top().due;
}

void AnswerScheduler::TakeDue(SimClock::time_point now, std::size_t limit,
                              std::vector<PendingAnswer>& out) {
    while (!m_queue.empty() && m_queue.top().due <= now && out.size() < limit) {
        out.push_back(m_queue.top());
        m_queue.pop();
    }
}

}  // namespace velmora::camsim
