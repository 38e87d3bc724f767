// How much a watch keeps: the cap on cameras tracked and the forgetting of
// cameras long gone, apart from how it judges what it tracks.
#include "cameras/camera_watch.h"

namespace velmora {

bool CameraWatch::RoomForNew(const SearchPacket& packet, std::vector<WatchEvent>& out) {
    if (m_cameras.size() < m_limits.maxCameras) {
        m_fullSaid = false;
        return true;
    }
    ++m_turnedAway;
    if (!m_fullSaid) {
        m_fullSaid = true;
        WatchEvent event;
        event.kind = WatchEventKind::kDirectoryFull;
        event.mac = packet.macAddress();  // the first one turned away
        event.record = packet;
        event.limit = m_limits.maxCameras;
        out.push_back(std::move(event));
    }
    return false;
}

void CameraWatch::ForgetGone(Clock now) {
    // Every sweep asks; only a site with cameras gone has anything to forget.
    if (m_present == m_cameras.size()) {
        return;
    }
    // A gone camera is in no address group and flags nothing: only its entry
    // goes, and the index is made again for the ones that stay.
    const std::size_t forgotten = std::erase_if(m_cameras, [&](const Watched& camera) {
        const bool gone = !camera.present && now - camera.leftAt >= m_limits.forgetAfter;
        if (gone) {
            m_endpoints.erase(camera.key);
        }
        return gone;
    });
    if (forgotten == 0) {
        return;
    }
    m_forgotten += forgotten;
    m_byMac.Clear();
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        m_byMac.FindOrAdd(m_cameras[i].key, static_cast<std::uint32_t>(i));
    }
}

}  // namespace velmora
