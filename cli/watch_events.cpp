#include "cli/watch_events.h"

#include <chrono>

namespace velmora::cli {
namespace {

// Room kept for the overflow line that says what was dropped.
constexpr std::size_t kOverflowLineBytes = 128;

}  // namespace

void EventStream::Drop() {
    ++m_dropped;
    ++m_droppedInAll;
}

void EventStream::Put(const std::vector<WatchEvent>& events) {
    if (events.empty()) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    for (const WatchEvent& event : events) {
        if (m_dropped > 0 && m_writer.HasRoomFor(2, kOverflowLineBytes)) {
            m_writer.Push(OverflowLine(m_dropped, m_format, now));
            ++m_counts[static_cast<std::size_t>(WatchEventKind::kOverflow)];
            m_dropped = 0;
        }
        // A full queue refuses the line anyway: not formatting it keeps a
        // slow reader from slowing the watch too.
        if (!m_writer.HasRoomFor(1)) {
            Drop();
            continue;
        }
        if (m_writer.Push(WatchEventLine(event, m_watch, m_adminMode, m_format, now))) {
            ++m_counts[static_cast<std::size_t>(event.kind)];
        } else {
            Drop();
        }
    }
}

void EventStream::Close() {
    if (m_dropped > 0) {
        m_writer.PushAlways(OverflowLine(m_dropped, m_format, std::chrono::system_clock::now()));
        ++m_counts[static_cast<std::size_t>(WatchEventKind::kOverflow)];
        m_dropped = 0;
    }
}

void EventStream::WriteSummary(std::ostream& out, std::uint64_t answersDropped) const {
    out << "cameras_seen " << m_watch.seen() << '\n';
    out << "cameras_turned_away " << m_watch.turnedAway() << '\n';
    out << "cameras_forgotten " << m_watch.forgotten() << '\n';
    for (std::size_t kind = 0; kind < kWatchEventKindCount; ++kind) {
        out << "events_" << WatchEventName(static_cast<WatchEventKind>(kind)) << ' '
            << m_counts[kind] << '\n';
    }
    out << "events_dropped " << m_droppedInAll << '\n';
    out << "answers_dropped " << answersDropped << '\n';
}

}  // namespace velmora::cli
