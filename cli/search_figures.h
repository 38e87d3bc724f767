#pragma once

#include <cstddef>
#include <ostream>

#include <QElapsedTimer>

#include "browser/search_cycle.h"

namespace velmora::cli {

// The timing figures of one search for --stats, read off the cycle's signals
// by a clock started when this is made.
class SearchFigures final {
  public:
    SearchFigures() { m_clock.start(); }

    void Watch(SearchCycle& cycle);
    // Marks the search's end; the figures after it count up to here.
    void End() { m_searchMs = m_clock.elapsed(); }
    void Write(std::ostream& out, std::size_t cameras) const;

  private:
    QElapsedTimer m_clock;
    qint64 m_firstRequestMs = -1;
    qint64 m_lastNewRowMs = -1;
    qint64 m_firstProbeMs = -1;
    qint64 m_lastDescribedMs = -1;
    qint64 m_searchMs = -1;
};

}  // namespace velmora::cli
