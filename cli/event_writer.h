#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::cli {

// Lines written to a descriptor by a thread of its own, so that a reader who
// does not keep up never holds up whoever produces them. At most `bound`
// lines and `byteBound` bytes wait; a line past that is refused, never
// written, and the producer says so (the watch's overflow event).
class EventWriter final {
  public:
    EventWriter(int fd, std::size_t bound, std::size_t byteBound);
    EventWriter(const EventWriter&) = delete;
    EventWriter& operator=(const EventWriter&) = delete;
    ~EventWriter();

    // False when the line was refused: the queue is full.
    bool Push(std::string line);
    // Whether `lines` more of up to `bytes` in all would be taken now.
    bool HasRoomFor(std::size_t lines, std::size_t bytes = 0) const;
    // Queued past the bound: the last word of a run, which must not be lost.
    void PushAlways(std::string line);
    // The reader has gone (a closed pipe) or the descriptor failed.
    bool failed() const { return m_failed.load(); }
    // Writes what waits, within the time; false when the reader took not all of it.
    bool Finish(std::chrono::milliseconds within);

  private:
    void WriteLoop();
    bool WriteAll(const std::string& text);

    int m_fd;
    std::size_t m_bound;
    std::size_t m_byteBound;
    std::size_t m_queuedBytes = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::string> m_queue;
    bool m_finishing = false;
    bool m_writing = false;
    std::atomic<bool> m_abandon{false};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

}  // namespace velmora::cli
