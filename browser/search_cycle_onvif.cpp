#include "browser/search_cycle.h"

// The ONVIF side of a search: WS-Discovery out of the search's cards while it
// runs, each described device handed to the same answers as the records.
namespace velmora {

void SearchCycle::StartOnvif() {
    if (!m_onvif) {
        return;
    }
    if (const std::string error = m_onvif->Start(); !error.empty()) {
        // The record search goes on: ONVIF cameras are only not heard.
        emit messageRaised(QString::fromStdString("ONVIF discovery: " + error));
        return;
    }
    emit onvifProbing();  // the first round goes out as it starts
    if (const std::string& note = m_onvif->counts().listenerNote; !note.empty()) {
        emit messageRaised(QString::fromStdString("ONVIF discovery: " + note));
    }
}

void SearchCycle::StopOnvif() {
    if (m_onvif && m_onvif->running()) {
        m_onvif->Stop();
    }
}

void SearchCycle::TakeOnvif(OnvifSighting sighting) {
    if (m_state == State::kIdle) {
        return;  // a description that ended after the search did
    }
    sighting.round = static_cast<std::uint64_t>(m_requestsSent);
    sighting.at = std::chrono::milliseconds(m_clock.elapsed());
    emit onvifSighted(sighting);
    const bool listed = m_model.TakeOnvif(sighting);
    emit onvifDescribed();
    if (listed) {
        emit camerasListed();
    }
}

const onvif::OnvifSearchCounts* SearchCycle::onvifCounts() const {
    return m_onvif ? &m_onvif->counts() : nullptr;
}

}  // namespace velmora
