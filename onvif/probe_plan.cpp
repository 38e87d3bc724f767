#include "onvif/probe_plan.h"

#include <algorithm>

namespace velmora::onvif {

std::vector<std::chrono::milliseconds> MulticastSendOffsets(std::mt19937& random) {
    std::uniform_int_distribution<std::chrono::milliseconds::rep> first(kUdpMinDelay.count(),
                                                                        kUdpMaxDelay.count());
    std::vector<std::chrono::milliseconds> offsets{std::chrono::milliseconds{0}};
    std::chrono::milliseconds wait{first(random)};
    for (std::size_t repeat = 0; repeat < kMulticastUdpRepeat; ++repeat) {
        offsets.push_back(offsets.back() + wait);
        wait = std::min(wait * 2, kUdpUpperDelay);
    }
    return offsets;
}

std::size_t ProbePlan::AddRound(std::chrono::milliseconds at) {
    const std::size_t round = m_rounds++;
    bool first = true;
    for (const std::chrono::milliseconds offset : MulticastSendOffsets(m_random)) {
        m_sends.emplace(at + offset, ProbeSend{at + offset, round, first});
        first = false;
    }
    return round;
}

std::vector<ProbeSend> ProbePlan::TakeDue(std::chrono::milliseconds now) {
    std::vector<ProbeSend> due;
    while (!m_sends.empty() && m_sends.begin()->first <= now) {
        due.push_back(m_sends.begin()->second);
        m_lastTaken = m_sends.begin()->first;
        m_sends.erase(m_sends.begin());
    }
    return due;
}

std::optional<std::chrono::milliseconds> ProbePlan::next() const {
    if (m_sends.empty()) {
        return std::nullopt;
    }
    return m_sends.begin()->first;
}

bool ProbePlan::roundWaiting() const {
    return std::any_of(m_sends.begin(), m_sends.end(),
                       [](const auto& send) { return send.second.first; });
}

}  // namespace velmora::onvif
