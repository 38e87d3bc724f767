#include "cli/rollout_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velmora::cli {
namespace {

// A person reads no faster; hundreds of cameras reporting would otherwise
// spend the time writing the line.
constexpr std::chrono::milliseconds kRedrawEvery{100};
constexpr int kUnknownColumns = 80;

std::string Mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The counts, then the parts that can go first when the line is too wide.
struct SummaryParts {
    std::string counts;
    std::string rate;
    std::string left;
};

SummaryParts PartsOf(const RolloutTotals& totals, double seconds) {
    SummaryParts parts;
    parts.counts = "cameras " + std::to_string(totals.done) + "/" + std::to_string(totals.cameras) +
                   " done, " + std::to_string(totals.failed) + " failed, " +
                   std::to_string(totals.waiting) + " waiting; " + Mebibytes(totals.bytesSent) +
                   " of " + Mebibytes(totals.bytesTotal) + " MiB";
    if (seconds <= 0 || totals.bytesSent == 0) {
        return parts;
    }
    const double rate = static_cast<double>(totals.bytesSent) / seconds;
    parts.rate = ", " + Mebibytes(static_cast<std::uint64_t>(rate)) + " MiB/s";
    if (totals.bytesTotal > totals.bytesSent) {
        const double left = static_cast<double>(totals.bytesTotal - totals.bytesSent) / rate;
        parts.left = ", " + std::to_string(static_cast<long long>(left + 0.5)) + " s left";
    }
    return parts;
}

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

std::string RolloutSummary(const RolloutTotals& totals, double seconds) {
    const SummaryParts parts = PartsOf(totals, seconds);
    return parts.counts + parts.rate + parts.left;
}

std::string FitRolloutSummary(const RolloutTotals& totals, double seconds, std::size_t columns) {
    const SummaryParts parts = PartsOf(totals, seconds);
    if (std::string line = parts.counts + parts.rate + parts.left; line.size() <= columns) {
        return line;
    }
    if (std::string line = parts.counts + parts.rate; line.size() <= columns) {
        return line;
    }
    return parts.counts.substr(0, columns);
}

int TerminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return kUnknownColumns;
    }
    return size.ws_col;
}

RolloutProgressLine::RolloutProgressLine(std::ostream& out)
    : RolloutProgressLine(
          out, [] { return TerminalColumns(STDERR_FILENO); }, SteadyNow) {}

RolloutProgressLine::RolloutProgressLine(std::ostream& out, WidthSource width, Clock clock)
    : m_out(out), m_width(std::move(width)), m_clock(std::move(clock)), m_start(m_clock()) {}

std::size_t RolloutProgressLine::Columns() const {
    // The last column stays free: a character there moves the cursor on to
    // the next line on some terminals, and the next '\r' then misses the line.
    const int width = m_width();
    return width > 1 ? static_cast<std::size_t>(width - 1) : 0;
}

void RolloutProgressLine::Draw(const RolloutTotals& totals, std::size_t columns) {
    const double seconds = std::chrono::duration<double>(m_clock() - m_start).count();
    std::string line = FitRolloutSummary(totals, seconds, columns);
    const std::size_t length = line.size();
    // Blanks wipe what a longer line before left behind, as far as the
    // terminal is wide now.
    line.resize(std::max(length, std::min(m_shownLength, columns)), ' ');
    m_out << '\r' << line;
    m_shownLength = length;
}

void RolloutProgressLine::Show(const RolloutTotals& totals) {
    const std::chrono::milliseconds now = m_clock();
    if (m_drawn && now - m_lastDrawn < kRedrawEvery) {
        return;
    }
    Draw(totals, Columns());
    m_out << std::flush;
    m_drawn = true;
    m_lastDrawn = now;
}

void RolloutProgressLine::Finish(const RolloutTotals& totals) {
    Draw(totals, Columns());
    m_out << '\n' << std::flush;
    m_shownLength = 0;
}

void RolloutProgressLine::Clear() {
    if (m_shownLength == 0) {
        return;
    }
    m_out << '\r' << std::string(std::min(m_shownLength, Columns()), ' ') << '\r' << std::flush;
    m_shownLength = 0;
}

}  // namespace velmora::cli
