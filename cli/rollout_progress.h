#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "operations/firmware_rollout.h"

namespace velmora::cli {

// "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB, 85.3 MiB/s, 21 s left"
std::string RolloutSummary(const RolloutTotals& totals, double seconds);

// The summary in at most `columns` characters: the time left goes first, then
// the rate, then the counts are cut at the end.
std::string FitRolloutSummary(const RolloutTotals& totals, double seconds, std::size_t columns);

// Columns of the terminal on `fd` now, 80 when it cannot tell.
int TerminalColumns(int fd);

// One line on a terminal while a rollout runs, rewritten in place, at most
// ten times a second, and never as wide as the terminal, so that the cursor
// never wraps and no redraw leaves a line behind.
class RolloutProgressLine final {
  public:
    using WidthSource = std::function<int()>;
    // Any monotonic time; only differences count.
    using Clock = std::function<std::chrono::milliseconds()>;

    // The width of standard error's terminal and the steady clock.
    explicit RolloutProgressLine(std::ostream& out);
    RolloutProgressLine(std::ostream& out, WidthSource width, Clock clock);
    RolloutProgressLine(const RolloutProgressLine&) = delete;
    RolloutProgressLine& operator=(const RolloutProgressLine&) = delete;
    ~RolloutProgressLine() { Clear(); }

    void Show(const RolloutTotals& totals);
    // Leaves the totals as the last line, ended, so that what follows starts
    // on a clean line.
    void Finish(const RolloutTotals& totals);
    // Wipes the line, for a message to take its place.
    void Clear();

  private:
    std::size_t Columns() const;
    void Draw(const RolloutTotals& totals, std::size_t columns);

    std::ostream& m_out;
    WidthSource m_width;
    Clock m_clock;
    std::chrono::milliseconds m_start;
    std::chrono::milliseconds m_lastDrawn{};
    bool m_drawn = false;
    std::size_t m_shownLength = 0;
};

}  // namespace velmora::cli
