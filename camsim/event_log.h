#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/unique_fd.h"

namespace velmora::camsim {

// The run's one JSON-lines log: what the cameras received, what their requests
// did and what their uploads reported, from any thread. Each line goes out in
// one write, so a test can read the file while the cameras still run.
class EventLog final {
  public:
    // Starts the file afresh.
    std::optional<std::string> Open(const std::string& path);
    bool isOpen() const;
    // One line, given without its line end; false when it could not be written.
    // A log that was never opened takes every line and keeps none.
    bool Write(std::string_view line);

  private:
    mutable std::mutex m_mutex;
    UniqueFd m_fd;
};

}  // namespace velmora::camsim
