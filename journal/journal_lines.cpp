#include "journal/journal_lines.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace velmora {

std::optional<std::string> ForEachLine(int fd,
                                       const std::function<void(const std::string&)>& take) {
    std::array<char, 64 * 1024> chunk{};
    std::string pending;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::strerror(errno);
        }
        if (got == 0) {
            break;
        }
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t begin = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', begin)) {
            take(pending.substr(begin, end - begin));
            begin = end + 1;
        }
        pending.erase(0, begin);
    }
    take(pending);
    return std::nullopt;
}

}  // namespace velmora
