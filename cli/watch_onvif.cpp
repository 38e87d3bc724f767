#include "cli/watch_onvif.h"

#include <iostream>

#include "cli/search_onvif_options.h"

namespace velmora::cli {

std::optional<std::string> ReadWatchOnvif(const QCommandLineParser& parser,
                                          std::chrono::milliseconds leftAfter,
                                          const WatchLimits& limits, WatchOnvifOptions& options) {
    SearchTiming read;
    if (auto error = ReadOnvifSettings(parser, read)) {
        return error;
    }
    options.timing = read.onvif;
    options.credentials = std::move(read.onvifCredentials);
    options.timing.watching = true;
    // The watch's bounds hold for its cache too: a flood of endpoints fills it
    // to --max-cameras, and a device forgotten by the watch is forgotten here.
    options.timing.maxEndpoints = limits.maxCameras;
    options.timing.forgetAfter = leftAfter + limits.forgetAfter;
    return std::nullopt;
}

WatchOnvif::WatchOnvif(LocalAddressSource cards, WatchOnvifOptions options, Sighted sighted)
    : m_options(std::move(options)) {
    if (!m_options.credentials) {
        return;
    }
    m_search = std::make_unique<onvif::OnvifSearch>(std::move(cards), *m_options.credentials,
                                                    m_options.timing);
    QObject::connect(m_search.get(), &onvif::OnvifSearch::described, m_search.get(), sighted);
    QObject::connect(m_search.get(), &onvif::OnvifSearch::matched, m_search.get(), sighted);
}

WatchOnvif::~WatchOnvif() {
    Stop();
}

void WatchOnvif::Start() {
    if (!m_search) {
        return;
    }
    if (const std::string error = m_search->Start(); !error.empty()) {
        std::cerr << "velmora-cli watch: ONVIF discovery: " << error << '\n';
        return;
    }
    if (const std::string& note = m_search->counts().listenerNote; !note.empty()) {
        std::cerr << "velmora-cli watch: ONVIF discovery: " << note << '\n';
    }
    ProbeNow();
}

void WatchOnvif::ProbeNow() {
    if (!m_search || !m_search->running() ||
        (m_sinceRound.isValid() && m_sinceRound.elapsed() < kLeastRoundGap.count())) {
        return;
    }
    m_sinceRound.start();
    m_search->ProbeNow();
}

void WatchOnvif::Stop() {
    if (m_search) {
        m_search->Stop();
    }
}

void WatchOnvif::WriteSummary(std::ostream& out) const {
    const onvif::OnvifSearchCounts counts =
        m_search ? m_search->counts() : onvif::OnvifSearchCounts{};
    out << "onvif_described " << counts.described << '\n';
    out << "onvif_endpoints_turned_away " << counts.pastLimit << '\n';
    out << "onvif_hellos " << counts.hellos << '\n';
    out << "onvif_byes " << counts.byes << '\n';
    out << "onvif_dropped " << counts.oversized + counts.doctype + counts.malformed + counts.foreign
        << '\n';
}

}  // namespace velmora::cli
