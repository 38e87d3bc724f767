// The directory's second source: ONVIF devices beside Velmora's own cameras,
// one camera per MAC whichever spoke first.
#include "cameras/camera_directory.h"
#include "cameras/onvif_record.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

// Past this many keys taken by other endpoints the hash is given up on; with
// 40 bits it never is in practice.
constexpr std::uint32_t kEndpointAttempts = 64;

}  // namespace

std::vector<std::string_view> SourceNames(SpokenProtocols spoken) {
    std::vector<std::string_view> names;
    if (spoken.velmora()) {
        names.emplace_back("velmora");
    }
    if (spoken.onvif()) {
        names.emplace_back("onvif");
    }
    return names;
}

std::pair<MacAddress, std::size_t> CameraDirectory::EndpointSlot(
    const std::string& endpoint) const {
    for (std::uint32_t attempt = 0; attempt < kEndpointAttempts; ++attempt) {
        const MacAddress key = EndpointKey(endpoint, attempt);
        const std::uint32_t found = m_byMac.Find(MacKey(key));
        if (found == FlatIndex::kAbsent) {
            return {key, npos};
        }
        const DirectoryCamera& camera = m_cameras[found];
        if (camera.endpointKeyed && m_onvif[camera.onvifFacts - 1].endpoint() == endpoint) {
            return {key, found};
        }
    }
    return {MacAddress{}, npos};
}

void CameraDirectory::KeepFacts(DirectoryCamera& camera, const OnvifFacts& facts) {
    if (camera.onvifFacts == 0) {
        m_onvif.emplace_back() = PackedOnvifFacts(facts);
        camera.onvifFacts = static_cast<std::uint32_t>(m_onvif.size());
    } else {
        m_onvif[camera.onvifFacts - 1] = PackedOnvifFacts(facts);
    }
    camera.spoken.Add(SourceProtocol::kOnvif);
}

DirectoryTaken CameraDirectory::TakeOnvif(const OnvifSighting& sighting) {
    const OnvifFacts& facts = sighting.facts;
    auto [key, found] = EndpointSlot(facts.endpoint);
    const bool byEndpoint = found != npos || !facts.mac.has_value();
    if (!byEndpoint) {
        key = *facts.mac;
        found = Find(key);
    } else if (key == MacAddress{}) {
        return {};  // no key left for it: not a camera we can list
    }
    const DirectoryAnswer answer{
        RecordOfOnvif(sighting, key), sighting.at, sighting.card, sighting.source, sighting.round,
        SourceProtocol::kOnvif};
    if (found != npos) {
        DirectoryCamera& camera = m_cameras[found];
        KeepFacts(camera, facts);
        ++camera.answers;
        camera.cards.Add(sighting.card);
        const bool sameMacBegan = camera.sources.Hear(sighting.source, sighting.round, sighting.at);
        if (camera.spoken.onvifOnly()) {
            const Ipv4Address before = camera.last.record.ipAddress();
            camera.last = answer;
            Readdress(found, before, answer.record.ipAddress());
        }
        return {DirectoryTake::kKnown, found, sameMacBegan};
    }
    if (m_cameras.size() >= m_limits.maxCameras) {
        ++m_turnedAway;
        return {DirectoryTake::kFull};
    }
    const std::size_t index = m_cameras.size();
    DirectoryCamera& camera = m_cameras.emplace_back();
    camera.firstCard = sighting.card;
    camera.endpointKeyed = byEndpoint;
    KeepFacts(camera, facts);
    Hear(camera, answer);
    m_byMac.FindOrAdd(MacKey(key), static_cast<std::uint32_t>(index));
    JoinAddress(index, AddressValue(answer.record.ipAddress()));
    return {DirectoryTake::kNew, index, false};
}

std::optional<OnvifFacts> CameraDirectory::onvif(std::size_t index) const {
    const std::uint32_t at = index < m_cameras.size() ? m_cameras[index].onvifFacts : 0;
    if (at == 0) {
        return std::nullopt;
    }
    return m_onvif[at - 1].Unpack();
}

std::pair<std::string_view, std::string_view> CameraDirectory::OnvifMakerModel(
    std::size_t index) const {
    const std::uint32_t at = index < m_cameras.size() ? m_cameras[index].onvifFacts : 0;
    if (at == 0) {
        return {};
    }
    return {m_onvif[at - 1].maker(), m_onvif[at - 1].model()};
}

std::string CameraDirectory::RefusalText(std::size_t index) const {
    if (index >= m_cameras.size()) {
        return {};
    }
    if (std::string text = SameMacText(index); !text.empty()) {
        return text;
    }
    const DirectoryCamera& camera = m_cameras[index];
    if (!camera.spoken.onvifOnly()) {
        return {};
    }
    const std::string who = camera.endpointKeyed
                                ? std::string(m_onvif[camera.onvifFacts - 1].endpoint())
                                : FormatMacColumn(camera.mac());
    return who + ": speaks ONVIF only; Velmora's commands cannot reach it yet";
}

CameraRowTexts CameraDirectory::Texts(std::size_t index) const {
    const DirectoryCamera& camera = m_cameras[index];
    CameraRowTexts texts = MakeRowTexts(camera.last.record, index);
    if (camera.spoken.onvifOnly()) {
        ShowOnvifTexts(texts, *onvif(index), camera.endpointKeyed);
    }
    texts[static_cast<std::size_t>(CameraColumn::kSource)] =
        FormatSourceCell(camera.spoken.velmora(), camera.spoken.onvif());
    return texts;
}

}  // namespace velmora
