#include "cameras/camera_directory.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {

DirectoryTaken CameraDirectory::Take(const DirectoryAnswer& answer) {
    if (!IsCameraAnswer(answer.record)) {
        return {};
    }
    const std::uint64_t key = MacKey(answer.record.macAddress());
    if (const std::uint32_t found = m_byMac.Find(key); found != FlatIndex::kAbsent) {
        DirectoryCamera& camera = m_cameras[found];
        const Ipv4Address before = camera.last.record.ipAddress();
        if (camera.spoken.onvifOnly()) {
            // Its own record now: Velmora's requests go out of this card.
            camera.firstCard = answer.card;
        }
        camera.spoken.Add(SourceProtocol::kVelmoraRecord);
        const bool sameMacBegan = Hear(camera, answer);
        Readdress(found, before, answer.record.ipAddress());
        return {DirectoryTake::kKnown, found, sameMacBegan};
    }
    if (m_cameras.size() >= m_limits.maxCameras) {
        ++m_turnedAway;
        return {DirectoryTake::kFull};
    }

    const std::size_t index = m_cameras.size();
    DirectoryCamera& camera = m_cameras.emplace_back();
    camera.firstCard = answer.card;
    camera.spoken.Add(SourceProtocol::kVelmoraRecord);
    Hear(camera, answer);
    m_byMac.FindOrAdd(key, static_cast<std::uint32_t>(index));
    JoinAddress(index, AddressValue(answer.record.ipAddress()));
    return {DirectoryTake::kNew, index, false};
}

bool CameraDirectory::Hear(DirectoryCamera& camera, const DirectoryAnswer& answer) {
    camera.last = answer;
    ++camera.answers;
    camera.cards.Add(answer.card);
    return camera.sources.Hear(answer.source, answer.round, answer.at);
}

void CameraDirectory::Readdress(std::size_t index, const Ipv4Address& before,
                                const Ipv4Address& now) {
    if (before != now) {
        LeaveAddress(index, AddressValue(before));
        JoinAddress(index, AddressValue(now));
    }
}

void HeardCards::Add(CardIndex card) {
    if (card != 0 && m_count < kMax && std::find(begin(), end(), card) == end()) {
        m_cards[m_count++] = card;
    }
}

void CameraDirectory::JoinAddress(std::size_t index, std::uint32_t address) {
    const std::uint32_t at =
        m_byAddress.FindOrAdd(address, static_cast<std::uint32_t>(m_groups.size()));
    if (at == m_groups.size()) {
        m_groups.emplace_back();
    }
    AddressGroup& group = m_groups[at];
    m_cameras[index].nextSameAddress = group.head;
    group.head = static_cast<std::uint32_t>(index + 1);
    ++group.count;
}

void CameraDirectory::LeaveAddress(std::size_t index, std::uint32_t address) {
    const std::uint32_t at = m_byAddress.Find(address);
    if (at == FlatIndex::kAbsent) {
        return;
    }
    AddressGroup& group = m_groups[at];
    const auto own = static_cast<std::uint32_t>(index + 1);
    // Groups are one camera but for a conflict: the walk is short.
    for (std::uint32_t* link = &group.head; *link != 0;
         link = &m_cameras[*link - 1].nextSameAddress) {
        if (*link == own) {
            *link = m_cameras[index].nextSameAddress;
            m_cameras[index].nextSameAddress = 0;
            --group.count;
            break;
        }
    }
}

CameraDirectory::AddressGroup CameraDirectory::Group(const Ipv4Address& address) const {
    const std::uint32_t at = m_byAddress.Find(AddressValue(address));
    return at == FlatIndex::kAbsent ? AddressGroup{} : m_groups[at];
}

void CameraDirectory::Clear() {
    m_cameras.clear();
    m_byMac.Clear();
    m_byAddress.Clear();
    m_groups.clear();
    m_onvif.clear();
    m_turnedAway = 0;
}

void CameraDirectory::SetLocalSubnets(std::vector<Ipv4Subnet> subnets) {
    m_judging.Set({});
    m_judging.SetSubnets(std::move(subnets));
}

std::size_t CameraDirectory::Find(const MacAddress& mac) const {
    const std::uint32_t found = m_byMac.Find(MacKey(mac));
    return found == FlatIndex::kAbsent ? npos : found;
}

const DirectoryCamera* CameraDirectory::FindCamera(const MacAddress& mac) const {
    const std::size_t index = Find(mac);
    return index == npos ? nullptr : &m_cameras[index];
}

RowFlags CameraDirectory::flags(std::size_t index) const {
    const DirectoryCamera& camera = m_cameras[index];
    RowFlags flags;
    flags.sameIp = Group(camera.last.record.ipAddress()).count > 1;
    flags.sameMac = camera.sources.sameMac();
    flags.otherSubnet = m_judging.Outside(camera.last.record.ipAddress(), camera.last.card);
    flags.twoCards = camera.cards.size() > 1;
    flags.staleXaddr = camera.onvifFacts != 0 && m_onvif[camera.onvifFacts - 1].staleXaddr();
    return flags;
}

std::vector<MacAddress> CameraDirectory::MacsAt(const Ipv4Address& address,
                                                const MacAddress& except) const {
    std::vector<MacAddress> macs;
    for (std::uint32_t link = Group(address).head; link != 0;
         link = m_cameras[link - 1].nextSameAddress) {
        if (m_cameras[link - 1].mac() != except) {
            macs.push_back(m_cameras[link - 1].mac());
        }
    }
    return macs;
}

std::vector<Ipv4Address> CameraDirectory::SameMacSources(std::size_t index) const {
    return index < m_cameras.size() ? m_cameras[index].sources.Together()
                                    : std::vector<Ipv4Address>{};
}

std::string CameraDirectory::SameMacText(std::size_t index) const {
    return index < m_cameras.size()
               ? velmora::SameMacText(m_cameras[index].mac(), SameMacSources(index))
               : std::string();
}

std::vector<SearchPacket> CamerasNow(const CameraDirectory& cameras) {
    std::vector<SearchPacket> records;
    records.reserve(cameras.size());
    for (const DirectoryCamera& camera : cameras.cameras()) {
        records.push_back(camera.last.record);
    }
    return records;
}

bool AnySameMac(const CameraDirectory& cameras) {
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (cameras.camera(i).sources.sameMac()) {
            return true;
        }
    }
    return false;
}

std::vector<ListedAddress> ListedAddresses(const CameraDirectory& cameras) {
    std::vector<ListedAddress> listed;
    listed.reserve(cameras.size());
    for (const DirectoryCamera& camera : cameras.cameras()) {
        listed.push_back({camera.mac(), camera.last.record.ipAddress()});
    }
    return listed;
}

}  // namespace velmora
