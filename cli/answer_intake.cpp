#include "cli/answer_intake.h"

#include <algorithm>

namespace velmora::cli {

bool AnswerIntake::Put(ReceivedAnswers&& batch) {
    const std::lock_guard lock(m_mutex);
    const std::size_t size = batch.packets.size();
    if (m_waiting + size > m_bound) {
        m_dropped += size;
    } else if (size > 0) {
        m_waiting += size;
        m_batches.push_back(std::move(batch));
    }
    if (m_wakePending || m_waiting == 0) {
        return false;
    }
    m_wakePending = true;
    return true;
}

bool AnswerIntake::Take(std::size_t most, ReceivedAnswers& out) {
    out.packets.clear();
    out.cards.clear();
    out.sources.clear();
    const std::lock_guard lock(m_mutex);
    while (!m_batches.empty() && out.packets.size() < most) {
        const ReceivedAnswers& first = m_batches.front();
        const std::size_t count =
            std::min(most - out.packets.size(), first.packets.size() - m_taken);
        const auto from = static_cast<std::ptrdiff_t>(m_taken);
        const auto to = static_cast<std::ptrdiff_t>(m_taken + count);
        out.packets.insert(out.packets.end(), first.packets.begin() + from,
                           first.packets.begin() + to);
        out.cards.insert(out.cards.end(), first.cards.begin() + from, first.cards.begin() + to);
        if (first.sources.size() == first.packets.size()) {
            out.sources.insert(out.sources.end(), first.sources.begin() + from,
                               first.sources.begin() + to);
        } else {
            out.sources.resize(out.packets.size());  // not known
        }
        m_taken += count;
        m_waiting -= count;
        if (m_taken == first.packets.size()) {
            m_batches.pop_front();
            m_taken = 0;
        }
    }
    m_wakePending = m_waiting > 0;
    return m_wakePending;
}

std::uint64_t AnswerIntake::dropped() const {
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

}  // namespace velmora::cli
