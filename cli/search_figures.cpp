#include "cli/search_figures.h"

#include <algorithm>

namespace velmora::cli {
namespace {

// From a start to a last event; an event before the start (a camera that
// answered an earlier search late) counts as at once, and -1 says one of
// them never happened.
qint64 Span(qint64 startMs, qint64 lastMs) {
    return lastMs < 0 || startMs < 0 ? -1 : std::max<qint64>(0, lastMs - startMs);
}

}  // namespace

void SearchFigures::Watch(SearchCycle& cycle) {
    QObject::connect(&cycle, &SearchCycle::camerasListed, &cycle,
                     [this] { m_lastNewRowMs = m_clock.elapsed(); });
    QObject::connect(&cycle, &SearchCycle::requestSent, &cycle, [this] {
        if (m_firstRequestMs < 0) {
            m_firstRequestMs = m_clock.elapsed();
        }
    });
    QObject::connect(&cycle, &SearchCycle::onvifProbing, &cycle, [this] {
        if (m_firstProbeMs < 0) {
            m_firstProbeMs = m_clock.elapsed();
        }
    });
    QObject::connect(&cycle, &SearchCycle::onvifDescribed, &cycle,
                     [this] { m_lastDescribedMs = m_clock.elapsed(); });
}

void SearchFigures::Write(std::ostream& out, std::size_t cameras) const {
    out << "cameras " << cameras << "\nfirst_request_to_last_new_row_ms "
        << Span(m_firstRequestMs, m_lastNewRowMs) << "\nsearch_ms " << m_searchMs << '\n';
    if (m_firstProbeMs >= 0) {
        out << "onvif_first_probe_to_last_described_ms " << Span(m_firstProbeMs, m_lastDescribedMs)
            << '\n';
    }
}

}  // namespace velmora::cli
