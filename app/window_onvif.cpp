#include "app/window_onvif.h"

namespace velmora {

QString NeedLoginStatus(int cameras) {
    return cameras == 1 ? QStringLiteral("1 ONVIF camera needs a login")
                        : QStringLiteral("%1 ONVIF cameras need a login").arg(cameras);
}

WindowOnvif::WindowOnvif(CommandPrompts& prompts, std::function<void(const QString&)> notice)
    : m_credentials(std::make_shared<WindowCredentials>(m_keyring, prompts)) {
    m_keyring.setNoticeHandler([notice = std::move(notice)](const std::string& line) {
        if (notice) {
            notice(QString::fromStdString(line));
        }
    });
}

SearchTiming WindowOnvif::TimingOf(SearchTiming timing,
                                   const std::optional<onvif::OnvifSearchTiming>& onvif) const {
    if (onvif) {
        timing.onvif = *onvif;
        timing.onvifCredentials = m_credentials;
    } else {
        timing.onvifCredentials.reset();
    }
    return timing;
}

void WindowOnvif::OnSearchStarted() {
    m_credentials->StartSearch();
}

void WindowOnvif::OnSighting(const OnvifSighting& sighting) {
    // A refused login is told by the describer; a device that asked for a
    // login we did not hold ends so.
    if (sighting.facts.access == OnvifAccess::kNeedsCredentials) {
        m_credentials->NeedsLogin(sighting.facts.mac);
    }
}

WindowOnvif::AfterSearch WindowOnvif::OnSearchEnded() {
    const int needing = m_credentials->camerasNeedingLogin();
    if (needing == 0) {
        return {};
    }
    if (m_credentials->OfferLogin()) {
        return {true, {}};
    }
    return {false, NeedLoginStatus(needing)};
}

}  // namespace velmora
