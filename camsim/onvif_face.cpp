#include "camsim/onvif_face.h"

#include <algorithm>

namespace velmora::camsim {

OnvifFace::OnvifFace(const std::vector<SimCamera>& cameras, const CamsimOptions& options,
                     EventLog& log, SimClock::time_point start, AddressScope scope) {
    const OnvifOptions& onvif = options.onvif;
    if (!onvif.anyCamera()) {
        return;
    }
    std::vector<OnvifIdentity> identities;
    std::vector<OnvifIdentity> speaking;
    std::vector<bool> garbage;
    auto has = [](const std::vector<std::size_t>& list, std::size_t i) {
        return std::find(list.begin(), list.end(), i) != list.end();
    };
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        identities.push_back(IdentityOf(cameras[i], i, has(onvif.staleXaddr, i)));
        if (onvif.Speaks(i)) {
            speaking.push_back(identities.back());
            garbage.push_back(has(onvif.garbage, i));
        }
    }
    m_service.emplace(identities, onvif, &log, start);
    m_discovery.emplace(std::move(speaking), std::move(garbage), onvif, &log, start, scope);
}

std::optional<std::string> OnvifFace::Start(std::span<const std::string> interfaceNames) {
    return m_discovery ? m_discovery->Start(interfaceNames) : std::nullopt;
}

void OnvifFace::Stop() {
    if (m_discovery) {
        m_discovery->Stop();
    }
}

}  // namespace velmora::camsim
