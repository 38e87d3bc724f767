#pragma once

#include <ostream>
#include <string>

#include <QElapsedTimer>

#include "browser/camera_intake.h"
#include "browser/search_cycle.h"

namespace velmora::cli {

// One line on a terminal while a search runs: requests sent and cameras found,
// rewritten in place and wiped when the search ends, so that the document on
// stdout and any later message start on a clean line.
class SearchProgressLine final {
  public:
    explicit SearchProgressLine(std::ostream& out) : m_out(out) {}
    SearchProgressLine(const SearchProgressLine&) = delete;
    SearchProgressLine& operator=(const SearchProgressLine&) = delete;
    ~SearchProgressLine() { Clear(); }

    // Follows the cycle's requests and its model's new rows until it ends.
    void Watch(SearchCycle& cycle, const CameraIntake& cameras);
    void Show(int requestsSent, int camerasFound);
    void Clear();

  private:
    std::ostream& m_out;
    QElapsedTimer m_sinceShown;
    std::size_t m_shownLength = 0;
};

}  // namespace velmora::cli
