// The watch's second source: ONVIF presences beside Velmora's records, one
// camera per MAC (or endpoint) whichever spoke first, Velmora's record the
// camera's own once it came.
#include <algorithm>

#include "cameras/camera_watch.h"
#include "cameras/onvif_record.h"

namespace velmora {
namespace {

// As the directory: with 40 bits of hash this many keys are never all taken.
constexpr std::uint32_t kEndpointAttempts = 64;

}  // namespace

void CameraWatch::TakeOnvif(const OnvifSighting& sighting, Clock now,
                            std::vector<WatchEvent>& out) {
    const std::optional<OnvifKeyed> keyed = OnvifKey(sighting.facts);
    if (!keyed) {
        return;
    }
    const std::uint64_t key = MacKey(keyed->key);
    const bool isNew = m_byMac.Find(key) == FlatIndex::kAbsent;
    const std::size_t first = out.size();
    TakeRecord(RecordOfOnvif(sighting, keyed->key),
               {sighting.card, sighting.source, sighting.round}, now, SourceProtocol::kOnvif, out);
    if (isNew && keyed->byEndpoint && m_byMac.Find(key) != FlatIndex::kAbsent) {
        m_endpoints.emplace(key, sighting.facts.endpoint);
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        WatchEvent& event = out[i];
        if (event.kind == WatchEventKind::kAppeared && event.mac == keyed->key) {
            ShowOnvifTexts(event.texts, sighting.facts, keyed->byEndpoint);
            event.onvif = sighting.facts;
        }
    }
    Stamp(out, first, now);
}

std::optional<CameraWatch::OnvifKeyed> CameraWatch::OnvifKey(const OnvifFacts& facts) const {
    std::optional<MacAddress> free;
    for (std::uint32_t attempt = 0; attempt < kEndpointAttempts && !free; ++attempt) {
        const MacAddress key = EndpointKey(facts.endpoint, attempt);
        if (m_byMac.Find(MacKey(key)) == FlatIndex::kAbsent) {
            free = key;
        } else if (const auto known = m_endpoints.find(MacKey(key));
                   known != m_endpoints.end() && known->second == facts.endpoint) {
            return OnvifKeyed{key, true};  // keyed by its endpoint while tracked, MAC or not
        }
    }
    if (facts.mac) {
        return OnvifKeyed{*facts.mac, false};
    }
    if (free) {
        return OnvifKeyed{*free, true};
    }
    return std::nullopt;
}

bool CameraWatch::HearSide(Watched& camera, SourceProtocol protocol, Clock now) {
    const bool takesOver = protocol == SourceProtocol::kVelmoraRecord && camera.spoken.onvifOnly();
    camera.spoken.Add(protocol);
    (protocol == SourceProtocol::kOnvif ? camera.onvifHeard : camera.velmoraHeard) = now;
    return takesOver;
}

bool CameraWatch::HeardOnCard(Watched& camera, CardIndex card, Clock now) {
    const auto heard = std::find_if(camera.cards.begin(), camera.cards.end(),
                                    [card](const HeardCard& h) { return h.card == card; });
    if (heard != camera.cards.end()) {
        heard->last = now;
        return false;
    }
    camera.cards.push_back({card, now});
    return true;
}

void CameraWatch::KeepPresent(std::uint64_t key, Watched& camera, const AnswerOrigin& from,
                              Clock now, std::vector<WatchEvent>& out) {
    const Clock silent = now - camera.lastHeard;
    HearSide(camera, SourceProtocol::kOnvif, now);
    camera.lastHeard = now;
    const bool sourceJoined = camera.sources.Hear(from.source, from.round, now);
    if (!camera.present) {
        camera.present = true;
        camera.card = from.card;
        camera.cards.assign(1, {from.card, now});
        ++m_present;
        WatchEvent event = WatchEventOf(WatchEventKind::kBack, camera.record);
        event.card = from.card;
        event.silent = silent;  // and no restart is claimed: ONVIF tells no run time
        out.push_back(std::move(event));
        JoinIpGroup(key, camera);
        Rejudge(key, camera, out);
        RejudgeIpGroup(camera.record.ipAddress(), out);
        return;
    }
    if (HeardOnCard(camera, from.card, now) || sourceJoined) {
        Rejudge(key, camera, out);
    }
}

void CameraWatch::TakeOver(std::uint64_t key, Watched& camera, const SearchPacket& packet,
                           CardIndex card, Clock now, std::vector<WatchEvent>& out) {
    // The stand-in differs from the record by what ONVIF cannot say, not by
    // anything the camera changed: no changed event.
    const Ipv4Address before = camera.record.ipAddress();
    camera.record = packet;
    HeardOnCard(camera, card, now);
    if (before == packet.ipAddress()) {
        Rejudge(key, camera, out);
        return;
    }
    LeaveIpGroup(key, camera);
    JoinIpGroup(key, camera);
    Rejudge(key, camera, out);
    RejudgeIpGroup(before, out);
    RejudgeIpGroup(packet.ipAddress(), out);
}

SpokenProtocols CameraWatch::HeardBy(const Watched& camera, Clock at) const {
    SpokenProtocols heard;
    if (camera.spoken.velmora() && at - camera.velmoraHeard < m_leftAfter) {
        heard.Add(SourceProtocol::kVelmoraRecord);
    }
    if (camera.spoken.onvif() && at - camera.onvifHeard < m_leftAfter) {
        heard.Add(SourceProtocol::kOnvif);
    }
    return heard;
}

void CameraWatch::Stamp(std::vector<WatchEvent>& out, std::size_t first,
                        std::optional<Clock> now) const {
    for (std::size_t i = first; i < out.size(); ++i) {
        WatchEvent& event = out[i];
        if (event.kind == WatchEventKind::kDirectoryFull) {
            continue;  // about a camera turned away
        }
        const std::uint64_t key = MacKey(event.mac);
        const std::uint32_t found = m_byMac.Find(key);
        if (found == FlatIndex::kAbsent) {
            continue;
        }
        const Watched& camera = m_cameras[found];
        event.spoken = HeardBy(camera, camera.present && now ? *now : camera.lastHeard);
        if (const auto endpoint = m_endpoints.find(key); endpoint != m_endpoints.end()) {
            event.endpoint = endpoint->second;
        }
    }
}

}  // namespace velmora
