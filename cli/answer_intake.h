#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "net/answer_share.h"

namespace velmora::cli {

// Answers from the receive thread to the event loop, at most `bound` waiting.
// A flood beyond what the loop can judge is dropped here and counted, instead
// of piling up as queued events that hold memory and hold back a stop signal.
class AnswerIntake final {
  public:
    explicit AnswerIntake(std::size_t bound) : m_bound(bound) {}

    // From the receive thread. True when the loop must be woken: no turn is
    // pending yet for what waits.
    bool Put(ReceivedAnswers&& batch);
    // Up to `most` answers, oldest first, into `out`; true when more wait, so
    // the loop takes another turn after its other events.
    bool Take(std::size_t most, ReceivedAnswers& out);
    std::uint64_t dropped() const;

  private:
    mutable std::mutex m_mutex;
    std::size_t m_bound;
    std::deque<ReceivedAnswers> m_batches;
    std::size_t m_taken = 0;  // of the first batch
    std::size_t m_waiting = 0;
    std::uint64_t m_dropped = 0;
    bool m_wakePending = false;
};

}  // namespace velmora::cli
