#include "cameras/camera_watch.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora {
namespace {

// A camera's clock may lag ours by up to a second (whole seconds) plus the
// answer's way; two seconds behind is a restart, not a late answer.
constexpr std::chrono::milliseconds kRestartSlack{2000};

// The columns whose text an answer may change; the MAC is the key, the number
// is the watch's own, the run time counts on and the UPDATE cell is the window's.
constexpr std::array kComparedColumns = {
    CameraColumn::kFirmware, CameraColumn::kIp,   CameraColumn::kGateway, CameraColumn::kNetMask,
    CameraColumn::kDns1,     CameraColumn::kDns2, CameraColumn::kHttp,    CameraColumn::kRtsp,
    CameraColumn::kAuto,     CameraColumn::kDhcp,
};

std::string_view JsonKeyOf(CameraColumn column) {
    for (const ColumnSpec& shown : VisibleColumns(true)) {
        if (shown.column == column) {
            return shown.jsonKey;
        }
    }
    return {};
}

// Everything after the tag up to the run time: what the camera says of
// itself. The op and tag belong to the exchange, the run time always moves.
bool SameSettings(const SearchPacket& a, const SearchPacket& b) {
    constexpr std::size_t kFrom = packet_offset::kMagic;
    return std::memcmp(a.bytes().data() + kFrom, b.bytes().data() + kFrom,
                       packet_offset::kRunTime - kFrom) == 0;
}

std::vector<WatchFieldChange> ShownChanges(const SearchPacket& before, const SearchPacket& after) {
    std::vector<WatchFieldChange> changes;
    const CameraRowTexts was = MakeRowTexts(before, 0);
    const CameraRowTexts now = MakeRowTexts(after, 0);
    for (const CameraColumn column : kComparedColumns) {
        const auto index = static_cast<std::size_t>(column);
        if (was[index] != now[index]) {
            changes.push_back({JsonKeyOf(column), was[index], now[index]});
        }
    }
    // "4.1.9" and "4.1.10" show the same FW Ver. cell: the text tells them apart.
    if (before.firmwareVersion() != after.firmwareVersion()) {
        changes.push_back({"version_text", before.firmwareVersion(), after.firmwareVersion()});
    }
    return changes;
}

std::uint32_t AddressKey(const Ipv4Address& address) {
    return AddressValue(address);
}

WatchEvent EventOf(WatchEventKind kind, const SearchPacket& record) {
    WatchEvent event;
    event.kind = kind;
    event.mac = record.macAddress();
    event.record = record;
    return event;
}

}  // namespace

std::string_view WatchEventName(WatchEventKind kind) {
    switch (kind) {
        case WatchEventKind::kAppeared:
            return "appeared";
        case WatchEventKind::kChanged:
            return "changed";
        case WatchEventKind::kLeft:
            return "left";
        case WatchEventKind::kBack:
            return "back";
        case WatchEventKind::kConflict:
            return "conflict";
        case WatchEventKind::kConflictCleared:
            return "conflict_cleared";
        case WatchEventKind::kOverflow:
            return "overflow";
        case WatchEventKind::kDirectoryFull:
            return "directory_full";
    }
    return {};
}

std::optional<bool> RunTimeRestarted(const SearchPacket& before, const SearchPacket& after,
                                     std::chrono::milliseconds elapsed) {
    if (!before.carriesRunTime() || !after.carriesRunTime()) {
        return std::nullopt;
    }
    using std::chrono::seconds;
    const auto expected = seconds(before.runTime()) + elapsed;
    return seconds(after.runTime()) + kRestartSlack < expected;
}

void CameraWatch::SetLocalCards(LocalCards cards, std::vector<WatchEvent>& out) {
    m_judging.Set(std::move(cards));
    for (auto& [key, camera] : m_cameras) {
        if (camera.present) {
            Rejudge(key, camera, out);
        }
    }
}

void CameraWatch::TakeAnswer(const DirectoryAnswer& answer, std::vector<WatchEvent>& out) {
    const SearchPacket& packet = answer.record;
    const CardIndex card = answer.card;
    const Clock now = answer.at;
    if (!IsCameraAnswer(packet)) {
        return;
    }
    const std::uint64_t key = MacKey(packet.macAddress());
    if (!m_cameras.contains(key) && !RoomForNew(packet, out)) {
        return;
    }
    const auto [found, isNew] = m_cameras.try_emplace(key);
    Watched& camera = found->second;
    if (isNew) {
        camera.record = packet;
        camera.number = m_appearances++;
        camera.card = card;
        camera.cards.push_back({card, now});
        camera.lastHeard = now;
        camera.sources.Hear(answer.source, answer.round, now);
        ++m_present;
        JoinIpGroup(key, camera);
        WatchEvent event = EventOf(WatchEventKind::kAppeared, packet);
        event.texts = MakeRowTexts(packet, camera.number);
        event.card = card;
        out.push_back(std::move(event));
        const std::size_t appeared = out.size() - 1;
        Rejudge(key, camera, out);
        out[appeared].flags = camera.flags;
        RejudgeIpGroup(packet.ipAddress(), out);
        return;
    }

    const SearchPacket before = camera.record;
    const Clock silent = now - camera.lastHeard;
    camera.lastHeard = now;
    const bool sourceJoined = camera.sources.Hear(answer.source, answer.round, now);
    if (!camera.present) {
        camera.present = true;
        camera.card = card;
        camera.cards.assign(1, {card, now});
        ++m_present;
        WatchEvent event = EventOf(WatchEventKind::kBack, packet);
        event.card = card;
        event.silent = silent;
        event.restarted = RunTimeRestarted(before, packet, silent);
        out.push_back(std::move(event));
        camera.record = packet;
        if (!SameSettings(before, packet)) {
            if (auto changes = ShownChanges(before, packet); !changes.empty()) {
                WatchEvent changed = EventOf(WatchEventKind::kChanged, packet);
                changed.changes = std::move(changes);
                out.push_back(std::move(changed));
            }
        }
        JoinIpGroup(key, camera);
        Rejudge(key, camera, out);
        RejudgeIpGroup(packet.ipAddress(), out);
        return;
    }
    TakePresent(key, camera, answer, silent, sourceJoined, out);
}

void CameraWatch::TakePresent(std::uint64_t key, Watched& camera, const DirectoryAnswer& answer,
                              Clock silent, bool sourceJoined, std::vector<WatchEvent>& out) {
    const SearchPacket& packet = answer.record;
    const CardIndex card = answer.card;
    const Clock now = answer.at;
    const SearchPacket before = camera.record;
    // Present: the common case, thousands a second, so nothing is formatted
    // unless something changed.
    bool newCard = false;
    if (auto heard = std::find_if(camera.cards.begin(), camera.cards.end(),
                                  [card](const HeardCard& h) { return h.card == card; });
        heard != camera.cards.end()) {
        heard->last = now;
    } else {
        camera.cards.push_back({card, now});
        newCard = true;
    }
    // Two devices on one MAC: one conflict, not a change with every answer
    // of the one or the other; the camera is its last answer all the same.
    if (sourceJoined || camera.flags.sameMac) {
        camera.record = packet;
        if (sourceJoined || newCard) {
            Rejudge(key, camera, out);
        }
        return;
    }
    const bool sameSettings = SameSettings(before, packet);
    const std::optional<bool> restarted = RunTimeRestarted(before, packet, silent);
    camera.record = packet;
    if (!sameSettings || restarted.value_or(false)) {
        WatchEvent changed = EventOf(WatchEventKind::kChanged, packet);
        if (!sameSettings) {
            changed.changes = ShownChanges(before, packet);
        }
        if (restarted.value_or(false)) {
            changed.changes.push_back({"run_time_s", std::to_string(before.runTime()),
                                       std::to_string(packet.runTime()), true});
        }
        if (!changed.changes.empty()) {
            out.push_back(std::move(changed));
        }
    }
    if (before.ipAddress() != packet.ipAddress()) {
        LeaveIpGroup(key, camera);
        JoinIpGroup(key, camera);
        Rejudge(key, camera, out);
        RejudgeIpGroup(before.ipAddress(), out);
        RejudgeIpGroup(packet.ipAddress(), out);
    } else if (newCard) {
        Rejudge(key, camera, out);
    }
}

void CameraWatch::Sweep(Clock now, std::vector<WatchEvent>& out) {
    std::vector<Ipv4Address> groupsLeft;
    for (auto& [key, camera] : m_cameras) {
        if (!camera.present) {
            continue;
        }
        if (now - camera.lastHeard >= m_leftAfter) {
            camera.present = false;
            camera.leftAt = now;
            --m_present;
            camera.cards.clear();
            WatchEvent event = EventOf(WatchEventKind::kLeft, camera.record);
            event.silent = now - camera.lastHeard;
            out.push_back(std::move(event));
            // A camera that left takes its conflicts with it.
            Rejudge(key, camera, out);
            LeaveIpGroup(key, camera);
            groupsLeft.push_back(camera.grouped);
            continue;
        }
        bool forgot = false;
        if (camera.cards.size() > 1) {
            const auto before = camera.cards.size();
            std::erase_if(camera.cards,
                          [&](const HeardCard& h) { return now - h.last >= m_leftAfter; });
            forgot = camera.cards.size() != before;
        }
        // A second device gone as long as a camera takes to leave.
        if (camera.sources.size() > 1) {
            forgot = camera.sources.ForgetSilentSince(now - m_leftAfter) || forgot;
        }
        if (forgot) {
            Rejudge(key, camera, out);
        }
    }
    for (const Ipv4Address& address : groupsLeft) {
        RejudgeIpGroup(address, out);
    }
    ForgetGone(now);
}

void CameraWatch::JoinIpGroup(std::uint64_t key, Watched& camera) {
    camera.grouped = camera.record.ipAddress();
    m_byAddress[AddressKey(camera.grouped)].insert(key);
}

void CameraWatch::LeaveIpGroup(std::uint64_t key, const Watched& camera) {
    const auto group = m_byAddress.find(AddressKey(camera.grouped));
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
    const auto group = m_byAddress.find(AddressKey(address));
    if (group == m_byAddress.end()) {
        return;
    }
    for (const std::uint64_t other : group->second) {
        if (event.with.size() == kConflictNamed) {
            break;
        }
        if (other != key) {
            event.with.push_back(m_cameras.at(other).record.macAddress());
        }
    }
    std::sort(event.with.begin(), event.with.end());
    event.withCount = group->second.size() - (group->second.contains(key) ? 1 : 0);
}

void CameraWatch::Rejudge(std::uint64_t key, Watched& camera, std::vector<WatchEvent>& out) {
    RowFlags now;
    if (camera.present) {
        const auto group = m_byAddress.find(AddressKey(camera.grouped));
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
            EventOf(now.*member ? WatchEventKind::kConflict : WatchEventKind::kConflictCleared,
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
    const auto group = m_byAddress.find(AddressKey(address));
    // Past two on one address, one more or one fewer flips no other camera's
    // flag: judging them all would cost the square of a flood.
    if (group == m_byAddress.end() || group->second.size() > 2) {
        return;
    }
    for (const std::uint64_t key : group->second) {
        Rejudge(key, m_cameras.at(key), out);
    }
}

}  // namespace velmora
