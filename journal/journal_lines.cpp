#include "journal/journal_lines.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

// The part of a line read so far: at most the bound, or marked too long.
class PendingLine {
  public:
    explicit PendingLine(std::size_t bound) : m_bound(bound) {}

    void Append(std::string_view piece) {
        if (m_tooLong) {
            return;
        }
        if (m_text.size() + piece.size() > m_bound) {
            m_tooLong = true;
            m_text.clear();
            m_text.shrink_to_fit();
            return;
        }
        m_text.append(piece);
    }
    // The line ends with `piece`: handed on whole, without a copy when it lies in one chunk.
    void End(std::string_view piece, const LineTaker& take) {
        if (!m_tooLong && m_text.empty()) {
            take(piece.size() > m_bound ? std::nullopt : std::optional(piece));
            return;
        }
        Append(piece);
        take(m_tooLong ? std::nullopt : std::optional<std::string_view>(m_text));
        m_text.clear();
        m_tooLong = false;
    }

  private:
    std::size_t m_bound;
    std::string m_text;
    bool m_tooLong = false;
};

}  // namespace

std::optional<std::string> ForEachLine(int fd, std::size_t bound, const LineTaker& take) {
    std::array<char, 64 * 1024> chunk{};
    PendingLine pending(bound);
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
        std::string_view data(chunk.data(), static_cast<std::size_t>(got));
        for (std::size_t end = data.find('\n'); end != std::string_view::npos;
             end = data.find('\n')) {
            pending.End(data.substr(0, end), take);
            data.remove_prefix(end + 1);
        }
        pending.Append(data);
    }
    pending.End({}, take);
    return std::nullopt;
}

}  // namespace velmora
