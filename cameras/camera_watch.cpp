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

}  // namespace

WatchEvent WatchEventOf(WatchEventKind kind, const SearchPacket& record) {
    WatchEvent event;
    event.kind = kind;
    event.mac = record.macAddress();
    event.record = record;
    return event;
}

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
    const std::size_t first = out.size();
    for (Watched& camera : m_cameras) {
        if (camera.present) {
            Rejudge(camera.key, camera, out);
        }
    }
    Stamp(out, first, std::nullopt);
}

void CameraWatch::TakeAnswer(const SearchPacket& packet, const AnswerOrigin& from, Clock now,
                             std::vector<WatchEvent>& out) {
    if (!IsCameraAnswer(packet)) {
        return;
    }
    const std::size_t first = out.size();
    TakeRecord(packet, from, now, SourceProtocol::kVelmoraRecord, out);
    Stamp(out, first, now);
}

void CameraWatch::TakeRecord(const SearchPacket& packet, const AnswerOrigin& from, Clock now,
                             SourceProtocol protocol, std::vector<WatchEvent>& out) {
    const CardIndex card = from.card;
    const std::uint64_t key = MacKey(packet.macAddress());
    // One look-up per answer: a watch takes thousands a second.
    const std::uint32_t found = m_byMac.Find(key);
    if (found == FlatIndex::kAbsent) {
        if (!RoomForNew(packet, out)) {
            return;
        }
        m_byMac.FindOrAdd(key, static_cast<std::uint32_t>(m_cameras.size()));
        Watched& camera = m_cameras.emplace_back();
        camera.key = key;
        camera.record = packet;
        camera.number = m_appearances++;
        camera.card = card;
        camera.cards.push_back({card, now});
        camera.lastHeard = now;
        camera.sources.Hear(from.source, from.round, now);
        HearSide(camera, protocol, now);
        ++m_present;
        JoinIpGroup(key, camera);
        WatchEvent event = WatchEventOf(WatchEventKind::kAppeared, packet);
        event.texts = MakeRowTexts(packet, camera.number);
        event.card = card;
        out.push_back(std::move(event));
        const std::size_t appeared = out.size() - 1;
        Rejudge(key, camera, out);
        out[appeared].flags = camera.flags;
        RejudgeIpGroup(packet.ipAddress(), out);
        return;
    }

    Watched& camera = m_cameras[found];
    if (protocol == SourceProtocol::kOnvif && camera.spoken.velmora()) {
        KeepPresent(key, camera, from, now, out);
        return;
    }
    const Clock silent = now - camera.lastHeard;
    // A run time counts on from the record before, which ONVIF never sends.
    const Clock sinceRecord = camera.spoken.velmora() ? now - camera.velmoraHeard : silent;
    const bool tookOver = HearSide(camera, protocol, now);
    camera.lastHeard = now;
    const bool sourceJoined = camera.sources.Hear(from.source, from.round, now);
    if (!camera.present) {
        const SearchPacket before = camera.record;
        camera.present = true;
        camera.card = card;
        camera.cards.assign(1, {card, now});
        ++m_present;
        WatchEvent event = WatchEventOf(WatchEventKind::kBack, packet);
        event.card = card;
        event.silent = silent;
        event.restarted = RunTimeRestarted(before, packet, sinceRecord);
        out.push_back(std::move(event));
        camera.record = packet;
        if (!tookOver && !SameSettings(before, packet)) {
            if (auto changes = ShownChanges(before, packet); !changes.empty()) {
                WatchEvent changed = WatchEventOf(WatchEventKind::kChanged, packet);
                changed.changes = std::move(changes);
                out.push_back(std::move(changed));
            }
        }
        JoinIpGroup(key, camera);
        Rejudge(key, camera, out);
        RejudgeIpGroup(packet.ipAddress(), out);
        return;
    }
    if (tookOver) {
        TakeOver(key, camera, packet, card, now, out);
        return;
    }
    TakePresent(key, camera, packet, card, now, sinceRecord, sourceJoined, out);
}

void CameraWatch::TakePresent(std::uint64_t key, Watched& camera, const SearchPacket& packet,
                              CardIndex card, Clock now, Clock silent, bool sourceJoined,
                              std::vector<WatchEvent>& out) {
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
    const bool sameSettings = SameSettings(camera.record, packet);
    const std::optional<bool> restarted = RunTimeRestarted(camera.record, packet, silent);
    if (sameSettings && !restarted.value_or(false)) {
        // The same camera a moment later: no copy of what it said before.
        camera.record = packet;
        if (newCard) {
            Rejudge(key, camera, out);
        }
        return;
    }
    const SearchPacket before = camera.record;
    camera.record = packet;
    if (!sameSettings || restarted.value_or(false)) {
        WatchEvent changed = WatchEventOf(WatchEventKind::kChanged, packet);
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
    const std::size_t first = out.size();
    std::vector<Ipv4Address> groupsLeft;
    for (Watched& camera : m_cameras) {
        if (!camera.present) {
            continue;
        }
        const std::uint64_t key = camera.key;
        if (now - camera.lastHeard >= m_leftAfter) {
            camera.present = false;
            camera.leftAt = now;
            --m_present;
            camera.cards.clear();
            WatchEvent event = WatchEventOf(WatchEventKind::kLeft, camera.record);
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
    Stamp(out, first, now);
    ForgetGone(now);
}

}  // namespace velmora
