#pragma once

#include <ostream>
#include <string>

#include <QElapsedTimer>

#include "operations/firmware_rollout.h"

namespace velmora::cli {

// "cameras 12/256 done, 1 failed, 200 waiting; 96.0 of 2048.0 MiB, 85.3 MiB/s, 21 s left"
std::string RolloutSummary(const RolloutTotals& totals, double seconds);

// One line on a terminal while a rollout runs, rewritten in place and wiped
// when it ends, so that the document on stdout starts on a clean line.
class RolloutProgressLine final {
  public:
    explicit RolloutProgressLine(std::ostream& out) : m_out(out) { m_clock.start(); }
    RolloutProgressLine(const RolloutProgressLine&) = delete;
    RolloutProgressLine& operator=(const RolloutProgressLine&) = delete;
    ~RolloutProgressLine() { Clear(); }

    void Show(const RolloutTotals& totals);
    void Clear();

  private:
    std::ostream& m_out;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceShown;
    std::size_t m_shownLength = 0;
};

}  // namespace velmora::cli
