#include "camsim/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::camsim {

std::optional<std::string> EventLog::Open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return "cannot open the log '" + path + "': " + std::strerror(errno);
    }
    const std::lock_guard lock(m_mutex);
    m_fd = std::move(fd);
    return std::nullopt;
}

bool EventLog::isOpen() const {
    const std::lock_guard lock(m_mutex);
    return m_fd.valid();
}

bool EventLog::Write(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    if (!m_fd.valid()) {
        return true;
    }
    const std::string line = std::string(text) + '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace velmora::camsim
