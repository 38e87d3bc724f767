#include "cameras/camera_directory.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {

DirectoryTaken CameraDirectory::Take(const DirectoryAnswer& answer) {
    if (!IsCameraAnswer(answer.record)) {
        return {};
    }
    const std::uint64_t key = MacKey(answer.record.macAddress());
    const std::uint32_t address = AddressValue(answer.record.ipAddress());
    if (const auto found = m_byMac.find(key); found != m_byMac.end()) {
        DirectoryCamera& camera = m_cameras[found->second];
        const std::uint32_t before = AddressValue(camera.last.record.ipAddress());
        const bool sameMacBegan = Hear(camera, answer);
        if (before != address) {
            MoveAddress(found->second, before, address);
        }
        return {DirectoryTake::kKnown, found->second, sameMacBegan};
    }
    if (m_cameras.size() >= m_limits.maxCameras) {
        ++m_turnedAway;
        return {DirectoryTake::kFull};
    }
    if (m_cameras.capacity() == 0) {
        // Reserved whole, address space only until used: growing by doubling
        // moved every camera and touched fresh pages again each time.
        m_cameras.reserve(m_limits.maxCameras);
    }
    const std::size_t index = m_cameras.size();
    DirectoryCamera& camera = m_cameras.emplace_back();
    camera.first = answer;
    Hear(camera, answer);
    m_byMac.emplace(key, index);
    m_byAddress[address].push_back(static_cast<std::uint32_t>(index));
    return {DirectoryTake::kNew, index, false};
}

bool CameraDirectory::Hear(DirectoryCamera& camera, const DirectoryAnswer& answer) {
    camera.last = answer;
    ++camera.answers;
    if (answer.card != 0 && camera.cards.size() < kMaxCards &&
        std::find(camera.cards.begin(), camera.cards.end(), answer.card) == camera.cards.end()) {
        camera.cards.push_back(answer.card);
    }
    return camera.sources.Hear(answer.source, answer.round, answer.at);
}

void CameraDirectory::MoveAddress(std::size_t index, std::uint32_t from, std::uint32_t to) {
    const auto slot = static_cast<std::uint32_t>(index);
    if (const auto group = m_byAddress.find(from); group != m_byAddress.end()) {
        std::erase(group->second, slot);
        if (group->second.empty()) {
            m_byAddress.erase(group);
        }
    }
    m_byAddress[to].push_back(slot);
}

void CameraDirectory::Clear() {
    m_cameras.clear();
    m_byMac.clear();
    m_byAddress.clear();
    m_turnedAway = 0;
}

void CameraDirectory::SetLocalSubnets(std::vector<Ipv4Subnet> subnets) {
    m_judging.Set({});
    m_judging.SetSubnets(std::move(subnets));
}

std::size_t CameraDirectory::Find(const MacAddress& mac) const {
    const auto found = m_byMac.find(MacKey(mac));
    return found == m_byMac.end() ? npos : found->second;
}

const DirectoryCamera* CameraDirectory::FindCamera(const MacAddress& mac) const {
    const std::size_t index = Find(mac);
    return index == npos ? nullptr : &m_cameras[index];
}

RowFlags CameraDirectory::flags(std::size_t index) const {
    const DirectoryCamera& camera = m_cameras[index];
    RowFlags flags;
    const auto group = m_byAddress.find(AddressValue(camera.last.record.ipAddress()));
    flags.sameIp = group != m_byAddress.end() && group->second.size() > 1;
    flags.sameMac = camera.sources.sameMac();
    flags.otherSubnet = m_judging.Outside(camera.last.record.ipAddress(), camera.last.card);
    flags.twoCards = camera.cards.size() > 1;
    return flags;
}

std::vector<MacAddress> CameraDirectory::MacsAt(const Ipv4Address& address,
                                                const MacAddress& except) const {
    std::vector<MacAddress> macs;
    if (const auto group = m_byAddress.find(AddressValue(address)); group != m_byAddress.end()) {
        for (const std::uint32_t slot : group->second) {
            if (m_cameras[slot].mac() != except) {
                macs.push_back(m_cameras[slot].mac());
            }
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

CameraRowTexts CameraDirectory::Texts(std::size_t index) const {
    return MakeRowTexts(m_cameras[index].last.record, index);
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
