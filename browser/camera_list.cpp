#include "browser/camera_list.h"

#include <algorithm>

namespace velmora {
namespace {

bool IsRejectedVersion(const SearchPacket& packet) {
    return packet.firmwareVersion().starts_with("Ufi");
}

void Prefetch(const CameraRow& row) {
    const auto* bytes = reinterpret_cast<const char*>(&row);
    for (std::size_t offset = 0; offset < sizeof(CameraRow); offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
}

}  // namespace

IntakeVerdict CameraList::AcceptAnswer(SearchPacket& packet) {
    if (!packet.isValidAnswer() || IsRejectedVersion(packet)) {
        return IntakeVerdict::kRejected;
    }
    const std::uint64_t key = MacKey(packet.macAddress());
    const std::size_t listed = m_rows.size() + m_staged.size();
    if (listed == 0) {
        m_indexByMac.emplace(key, 0);
        m_staged.push_back(packet);
        return IntakeVerdict::kAcceptedFirst;
    }
    if (const auto found = m_indexByMac.find(key); found != m_indexByMac.end()) {
        const std::size_t at = found->second;
        SearchPacket& stored =
            at < m_rows.size() ? m_rows[at].record : m_staged[at - m_rows.size()];
        stored.setTag(packet.tag());
        return IntakeVerdict::kRejected;
    }
    packet.setOp(PKT_ACK);
    m_indexByMac.emplace(key, listed);
    m_staged.push_back(packet);
    return IntakeVerdict::kAcceptedAcknowledged;
}

std::size_t CameraList::CommitStaged() {
    const std::size_t count = m_staged.size();
    for (const SearchPacket& packet : m_staged) {
        m_rows.push_back(CameraRow{packet, MakeRowTexts(packet, m_rows.size())});
    }
    m_staged.clear();
    return count;
}

void CameraList::setText(std::size_t index, CameraColumn column, std::string text) {
    m_rows[index].texts[static_cast<std::size_t>(column)] = std::move(text);
}

std::size_t CameraList::FindByMac(const MacAddress& mac) const {
    const auto found = m_indexByMac.find(MacKey(mac));
    if (found == m_indexByMac.end() || found->second >= m_rows.size()) {
        return npos;
    }
    return found->second;
}

void CameraList::Clear() {
    m_rows.clear();
    m_staged.clear();
    m_indexByMac.clear();
}

void CameraList::RemoveRows(std::vector<std::size_t> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::size_t next = 0;
    std::size_t out = 0;
    for (std::size_t in = 0; in < m_rows.size(); ++in) {
        if (next < indices.size() && indices[next] == in) {
            ++next;
            continue;
        }
        if (out != in) {
            m_rows[out] = std::move(m_rows[in]);
        }
        ++out;
    }
    m_rows.resize(out);
    RebuildIndex();
}

void CameraList::Reorder(const std::vector<std::size_t>& order) {
    const std::size_t count = m_rows.size();
    std::vector<std::size_t> newPlace(count);
    for (std::size_t place = 0; place < count; ++place) {
        newPlace[order[place]] = place;
    }
    // In place, cycle by cycle: a second table of this size would be fresh
    // memory to fault in on every sort. Each row is read from a random place,
    // so the rows a few steps further along the cycle are fetched ahead.
    constexpr int kLookAhead = 6;
    std::vector<bool> placed(count, false);
    for (std::size_t start = 0; start < count; ++start) {
        if (placed[start] || order[start] == start) {
            continue;
        }
        std::size_t ahead = start;
        for (int i = 0; i < kLookAhead && order[ahead] != start; ++i) {
            ahead = order[ahead];
            Prefetch(m_rows[ahead]);
        }
        CameraRow first = std::move(m_rows[start]);
        std::size_t at = start;
        while (order[at] != start) {
            if (order[ahead] != start) {
                ahead = order[ahead];
                Prefetch(m_rows[ahead]);
            }
            m_rows[at] = std::move(m_rows[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        m_rows[at] = std::move(first);
        placed[at] = true;
    }
    // The same cameras, in new places.
    for (auto& [mac, index] : m_indexByMac) {
        if (index < count) {
            index = newPlace[index];
        }
    }
}

std::uint64_t CameraList::MacKey(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : mac) {
        key = (key << 8) | byte;
    }
    return key;
}

void CameraList::RebuildIndex() {
    m_indexByMac.clear();
    m_indexByMac.reserve(m_rows.size() + m_staged.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_indexByMac.emplace(MacKey(m_rows[i].record.macAddress()), i);
    }
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        m_indexByMac.emplace(MacKey(m_staged[i].macAddress()), m_rows.size() + i);
    }
}

}  // namespace velmora
