#include "cli/search_progress.h"

namespace velmora::cli {
namespace {

// A terminal needs no more than this; thousands of rows a second would
// otherwise spend the time writing the line.
constexpr qint64 kRedrawMs = 100;

}  // namespace

void SearchProgressLine::Watch(SearchCycle& cycle, const CameraIntake& cameras) {
    const auto show = [this, &cycle, &cameras] {
        Show(cycle.requestsSent(), static_cast<int>(cameras.cameras().size()));
    };
    QObject::connect(&cycle, &SearchCycle::progressChanged, &cycle, show);
    QObject::connect(&cycle, &SearchCycle::camerasListed, &cycle, show);
    QObject::connect(&cycle, &SearchCycle::searchEnded, &cycle, [this] { Clear(); });
}

void SearchProgressLine::Show(int requestsSent, int camerasFound) {
    if (m_shownLength > 0 && m_sinceShown.isValid() && m_sinceShown.elapsed() < kRedrawMs) {
        return;
    }
    std::string line = "searching: requests sent " + std::to_string(requestsSent) +
                       ", cameras found " + std::to_string(camerasFound);
    const std::size_t length = line.size();
    // Blanks wipe what a longer line before left behind.
    line.append(m_shownLength > length ? m_shownLength - length : 0, ' ');
    m_out << '\r' << line << std::flush;
    m_shownLength = length;
    m_sinceShown.start();
}

void SearchProgressLine::Clear() {
    if (m_shownLength == 0) {
        return;
    }
    m_out << '\r' << std::string(m_shownLength, ' ') << '\r' << std::flush;
    m_shownLength = 0;
}

}  // namespace velmora::cli
