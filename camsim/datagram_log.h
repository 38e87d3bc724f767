#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camsim/camsim_socket.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {

// The line for one received datagram. Fields the datagram is too short to hold
// read as zero; `len` tells the truth.
std::string FormatLogLine(const ReceivedDatagram& datagram, std::int64_t elapsedMs);

// One JSON line per received datagram, each written whole at once, so a test
// can read the file while the cameras still run.
class DatagramLog final {
  public:
    std::optional<std::string> Open(const std::string& path);
    bool isOpen() const { return m_fd.valid(); }
    // Returns false when the line could not be written.
    bool Write(const ReceivedDatagram& datagram, std::int64_t elapsedMs);
    // Another JSON object (what a request did), given without its line end.
    bool WriteLine(std::string_view line);

  private:
    UniqueFd m_fd;
};

}  // namespace velmora::camsim
