#include "cli/rollout_progress.h"

#include <cstdio>

namespace velmora::cli {
namespace {

// A terminal needs no more than this; hundreds of cameras reporting would
// otherwise spend the time writing the line.
constexpr qint64 kRedrawMs = 200;

std::string Mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::string RolloutSummary(const RolloutTotals& totals, double seconds) {
    std::string line = "cameras " + std::to_string(totals.done) + "/" +
                       std::to_string(totals.cameras) + " done, " + std::to_string(totals.failed) +
                       " failed, " + std::to_string(totals.waiting) + " waiting; " +
                       Mebibytes(totals.bytesSent) + " of " + Mebibytes(totals.bytesTotal) + " MiB";
    if (seconds <= 0 || totals.bytesSent == 0) {
        return line;
    }
    const double rate = static_cast<double>(totals.bytesSent) / seconds;
    line += ", " + Mebibytes(static_cast<std::uint64_t>(rate)) + " MiB/s";
    if (totals.bytesTotal > totals.bytesSent) {
        const double left = static_cast<double>(totals.bytesTotal - totals.bytesSent) / rate;
        line += ", " + std::to_string(static_cast<long long>(left + 0.5)) + " s left";
    }
    return line;
}

void RolloutProgressLine::Show(const RolloutTotals& totals) {
    if (m_shownLength > 0 && m_sinceShown.isValid() && m_sinceShown.elapsed() < kRedrawMs) {
        return;
    }
    std::string line = RolloutSummary(totals, static_cast<double>(m_clock.elapsed()) / 1000.0);
    const std::size_t length = line.size();
    // Blanks wipe what a longer line before left behind.
    line.append(m_shownLength > length ? m_shownLength - length : 0, ' ');
    m_out << '\r' << line << std::flush;
    m_shownLength = length;
    m_sinceShown.start();
}

void RolloutProgressLine::Clear() {
    if (m_shownLength == 0) {
        return;
    }
    m_out << '\r' << std::string(m_shownLength, ' ') << '\r' << std::flush;
    m_shownLength = 0;
}

}  // namespace velmora::cli
