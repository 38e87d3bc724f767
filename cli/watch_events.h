#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "cameras/camera_watch.h"
#include "cli/event_writer.h"
#include "cli/watch_output.h"

namespace velmora::cli {

// Events from the watch to the writer, counted by kind; what a full queue
// refuses is counted and said in one overflow line once there is room again.
class EventStream final {
  public:
    EventStream(EventWriter& writer, const CameraWatch& watch, WatchFormat format, bool adminMode)
        : m_writer(writer), m_watch(watch), m_format(format), m_adminMode(adminMode) {}

    void Put(const std::vector<WatchEvent>& events);
    // The run's last word on what was dropped, room or not.
    void Close();
    // `answersDropped`: the answers that came faster than the watch could judge them.
    void WriteSummary(std::ostream& out, std::uint64_t answersDropped) const;

  private:
    void Drop();

    EventWriter& m_writer;
    const CameraWatch& m_watch;
    WatchFormat m_format;
    bool m_adminMode;
    std::array<std::uint64_t, kWatchEventKindCount> m_counts{};
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedInAll = 0;
};

}  // namespace velmora::cli
