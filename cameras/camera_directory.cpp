#include "cameras/camera_directory.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr Ipv4Address kUnknownSource{};

bool Overlap(const HeardSource& a, const HeardSource& b) {
    return a.firstRound <= b.lastRound && b.firstRound <= a.lastRound;
}

}  // namespace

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
    if (answer.source == kUnknownSource) {
        return false;
    }
    // Nearly every camera answers from one address: the common case is one compare.
    if (camera.sources.size() == 1 && camera.sources.front().address == answer.source) {
        HeardSource& only = camera.sources.front();
        only.firstRound = std::min(only.firstRound, answer.round);
        only.lastRound = std::max(only.lastRound, answer.round);
        ++only.answers;
        return false;
    }
    const auto overlapsAnother = [&camera](const HeardSource& source) {
        return std::any_of(
            camera.sources.begin(), camera.sources.end(),
            [&](const HeardSource& other) { return &other != &source && Overlap(source, other); });
    };
    const bool before = std::any_of(camera.sources.begin(), camera.sources.end(), overlapsAnother);
    const auto heard =
        std::find_if(camera.sources.begin(), camera.sources.end(),
                     [&](const HeardSource& s) { return s.address == answer.source; });
    if (heard != camera.sources.end()) {
        heard->firstRound = std::min(heard->firstRound, answer.round);
        heard->lastRound = std::max(heard->lastRound, answer.round);
        ++heard->answers;
    } else if (camera.sources.size() < kMaxSources) {
        camera.sources.push_back({answer.source, answer.round, answer.round, 1});
    } else {
        return false;
    }
    return !before && std::any_of(camera.sources.begin(), camera.sources.end(), overlapsAnother);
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
    flags.sameMac = !SameMacSources(index).empty();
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
    std::vector<Ipv4Address> together;
    if (index >= m_cameras.size()) {
        return together;
    }
    const std::vector<HeardSource>& sources = m_cameras[index].sources;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (std::size_t j = 0; j < sources.size(); ++j) {
            if (i != j && Overlap(sources[i], sources[j])) {
                together.push_back(sources[i].address);
                break;
            }
        }
    }
    return together;
}

std::string CameraDirectory::SameMacText(std::size_t index) const {
    const std::vector<Ipv4Address> sources = SameMacSources(index);
    if (sources.empty()) {
        return {};
    }
    std::string text =
        "two devices answer as " + FormatMacColumn(m_cameras[index].mac()) + ": from ";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        text += (i == 0                    ? ""
                 : i + 1 == sources.size() ? " and from "
                                           : ", from ") +
                FormatDottedAddress(sources[i]);
    }
    return text;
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
        if (cameras.camera(i).sources.size() > 1 && !cameras.SameMacSources(i).empty()) {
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
