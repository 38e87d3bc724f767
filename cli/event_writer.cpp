#include "cli/event_writer.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace velmora::cli {
namespace {

// A pipe takes this much in one write once it says it has room.
constexpr std::size_t kChunk = 4096;
// Taken off the queue per write: what is being written counts against no bound.
constexpr std::size_t kBatchBytes = 64 * 1024;
// How often a blocked write looks whether it was given up.
constexpr int kPollMs = 100;

}  // namespace

EventWriter::EventWriter(int fd, std::size_t bound, std::size_t byteBound)
    : m_fd(fd), m_bound(bound), m_byteBound(byteBound) {
    m_thread = std::thread([this] { WriteLoop(); });
}

EventWriter::~EventWriter() {
    Finish(std::chrono::milliseconds(0));
}

bool EventWriter::Push(std::string line) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_bound || m_queuedBytes + line.size() > m_byteBound) {
            return false;
        }
        m_queuedBytes += line.size();
        m_queue.push_back(std::move(line));
    }
    m_wake.notify_one();
    return true;
}

bool EventWriter::HasRoomFor(std::size_t lines, std::size_t bytes) const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size() + lines <= m_bound && m_queuedBytes + bytes <= m_byteBound;
}

void EventWriter::PushAlways(std::string line) {
    {
        const std::lock_guard lock(m_mutex);
        m_queuedBytes += line.size();
        m_queue.push_back(std::move(line));
    }
    m_wake.notify_one();
}

bool EventWriter::Finish(std::chrono::milliseconds within) {
    if (!m_thread.joinable()) {
        return !m_failed.load();
    }
    bool drained = false;
    {
        std::unique_lock lock(m_mutex);
        m_finishing = true;
        m_wake.notify_one();
        drained = m_drained.wait_for(
            lock, within, [this] { return (m_queue.empty() && !m_writing) || m_failed.load(); });
    }
    m_abandon.store(true);
    m_wake.notify_one();
    m_thread.join();
    return drained && !m_failed.load();
}

void EventWriter::WriteLoop() {
    std::string text;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_writing = false;
            m_drained.notify_all();
            m_wake.wait(lock,
                        [this] { return !m_queue.empty() || m_finishing || m_abandon.load(); });
            if (m_abandon.load() || (m_queue.empty() && m_finishing) || m_failed.load()) {
                return;
            }
            text.clear();
            while (!m_queue.empty() && text.size() < kBatchBytes) {
                text += m_queue.front();
                m_queuedBytes -= m_queue.front().size();
                m_queue.pop_front();
            }
            m_writing = true;
        }
        if (!WriteAll(text)) {
            m_failed.store(true);
            const std::lock_guard lock(m_mutex);
            m_writing = false;
            m_queue.clear();
            m_queuedBytes = 0;
            m_drained.notify_all();
            return;
        }
    }
}

bool EventWriter::WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        if (m_abandon.load()) {
            return true;
        }
        pollfd wait{m_fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        if ((wait.revents & (POLLERR | POLLNVAL)) != 0) {
            return false;
        }
        const std::size_t size = std::min(kChunk, text.size() - done);
        const ssize_t written = ::write(m_fd, text.data() + done, size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;  // EPIPE: the reader has gone
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace velmora::cli
