// How a watch judges the flags of its present cameras: the address groups,
// the cards' subnets and the sources of each MAC, by the directory's rules.
#include <algorithm>
#include <array>

#include "cameras/camera_watch.h"

namespace velmora {

void CameraWatch::JoinIpGroup(std::uint64_t key, Watched& camera) {
    camera.grouped = camera.record.ipAddress();
    m_byAddress[AddressValue(camera.grouped)].insert(key);
}

void CameraWatch::LeaveIpGroup(std::uint64_t key, const Watched& camera) {
    const auto group = m_byAddress.find(AddressValue(camera.grouped));
    if (group == m_byAddress.end()) {
        return;
    }
    group->second.erase(key);
    if (group->second.empty()) {
        m_byAddress.erase(group);
    }
}

void CameraWatch::NameSameIpPartners(std::uint64_t key, const Ipv4Address& address,
                                     WatchEvent& event) const {
    const auto group = m_byAddress.find(AddressValue(address));
    if (group == m_byAddress.end()) {
        return;
    }
    for (const std::uint64_t other : group->second) {
        if (event.with.size() == kConflictNamed) {
            break;
        }
        if (other != key) {
            event.with.push_back(CameraOf(other).record.macAddress());
        }
    }
    std::sort(event.with.begin(), event.with.end());
    event.withCount = group->second.size() - (group->second.contains(key) ? 1 : 0);
}

void CameraWatch::Rejudge(std::uint64_t key, Watched& camera, std::vector<WatchEvent>& out) {
    RowFlags now;
    if (camera.present) {
        const auto group = m_byAddress.find(AddressValue(camera.grouped));
        now.sameIp = group != m_byAddress.end() && group->second.size() > 1;
        now.sameMac = camera.sources.sameMac();
        now.otherSubnet = m_judging.Outside(camera.grouped, camera.card);
        now.twoCards = camera.cards.size() > 1;
    }
    const RowFlags was = camera.flags;
    camera.flags = now;
    const std::array<std::pair<bool RowFlags::*, std::string_view>, 4> flags = {{
        {&RowFlags::sameIp, "same_ip"},
        {&RowFlags::sameMac, "same_mac"},
        {&RowFlags::otherSubnet, "other_subnet"},
        {&RowFlags::twoCards, "two_cards"},
    }};
    for (const auto& [member, name] : flags) {
        if (was.*member == now.*member) {
            continue;
        }
        WatchEvent event =
            WatchEventOf(now.*member ? WatchEventKind::kConflict : WatchEventKind::kConflictCleared,
                         camera.record);
        event.flag = name;
        event.flags = now;
        if (member == &RowFlags::sameIp && now.sameIp) {
            NameSameIpPartners(key, camera.grouped, event);
        }
        if (member == &RowFlags::sameMac && now.sameMac) {
            event.sources = camera.sources.Together();
        }
        out.push_back(std::move(event));
    }
}

void CameraWatch::RejudgeIpGroup(const Ipv4Address& address, std::vector<WatchEvent>& out) {
    const auto group = m_byAddress.find(AddressValue(address));
    // Past two on one address, one more or one fewer flips no other camera's
    // flag: judging them all would cost the square of a flood.
    if (group == m_byAddress.end() || group->second.size() > 2) {
        return;
    }
    for (const std::uint64_t key : group->second) {
        Rejudge(key, CameraOf(key), out);
    }
}

}  // namespace velmora
