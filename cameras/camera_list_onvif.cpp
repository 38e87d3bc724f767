// The table's ONVIF rows: listed without an acknowledgement, and turned into
// a Velmora row by the camera's first answer of Velmora's own record; and the
// further cards a listed row is heard on, by either protocol.
#include <algorithm>

#include "cameras/camera_list.h"

namespace velmora {

IntakeVerdict CameraList::AcceptOnvif(const SearchPacket& record, const CameraRowTexts& texts,
                                      CardIndex card) {
    if (!IsCameraAnswer(record)) {
        return IntakeVerdict::kRejected;
    }
    const std::uint64_t key = MacKey(record.macAddress());
    const auto listed = static_cast<std::uint32_t>(m_store.size() + m_staged.size());
    if (const std::uint32_t found = m_slotByMac.Find(key); found != FlatIndex::kAbsent) {
        NoteCard(found < m_store.size() ? m_store[found] : m_staged[found - m_store.size()], found,
                 card);
        return IntakeVerdict::kRejected;
    }
    m_slotByMac.FindOrAdd(key, listed);
    m_staged.push_back(CameraRow{record, texts, card, {}, true, true});
    return IntakeVerdict::kAcceptedFirst;
}

void CameraList::NoteCard(CameraRow& stored, std::size_t slot, CardIndex card) {
    if (card != 0 && card != stored.card && stored.card != 0 &&
        std::find(stored.moreCards.begin(), stored.moreCards.end(), card) ==
            stored.moreCards.end()) {
        stored.moreCards.push_back(card);
        if (slot < m_store.size() && stored.moreCards.size() == 1) {
            m_slotsOnNewCards.push_back(static_cast<std::uint32_t>(slot));
        }
    }
}

IntakeVerdict CameraList::JoinVelmora(std::size_t slot, SearchPacket& packet, CardIndex card) {
    const bool alone = m_store.size() + m_staged.size() == 1;
    if (!alone) {
        packet.MakeAcknowledgement();
    }
    if (slot >= m_store.size()) {
        // Staged: its texts are written when it is committed.
        m_staged[slot - m_store.size()] = CameraRow{packet, {}, card, {}, false, true};
        return alone ? IntakeVerdict::kJoined : IntakeVerdict::kJoinedAcknowledged;
    }
    CameraRow& stored = m_store[slot];
    const std::string number = stored.text(CameraColumn::kNumber);
    stored = CameraRow{packet, MakeRowTexts(packet, 0), card, {}, false, true};
    stored.texts[static_cast<std::size_t>(CameraColumn::kNumber)] = number;
    stored.texts[static_cast<std::size_t>(CameraColumn::kSource)] = FormatSourceCell(true, true);
    m_otherSubnet[slot] = m_judging.Outside(packet.ipAddress(), card) ? 1 : 0;
    m_joinedSlots.push_back(static_cast<std::uint32_t>(slot));
    if (const std::uint32_t address = AddressValue(packet.ipAddress());
        address != m_ipKeyOf[slot]) {
        // Rare (the same device said two addresses): the groups are made again,
        // and every row of the two addresses is told.
        const std::uint32_t before = m_ipKeyOf[slot];
        m_ipKeyOf[slot] = address;
        m_ipGroups.Clear();
        m_nextSameIp.assign(m_store.size(), kNoSlot);
        for (std::uint32_t other = 0; other < m_store.size(); ++other) {
            JoinIpGroup(other);
            if (m_ipKeyOf[other] == before || m_ipKeyOf[other] == address) {
                m_joinedSlots.push_back(other);
            }
        }
    }
    return alone ? IntakeVerdict::kJoined : IntakeVerdict::kJoinedAcknowledged;
}

std::vector<std::size_t> CameraList::TakeJoinedRows() {
    std::vector<std::size_t> places;
    places.reserve(m_joinedSlots.size());
    for (const std::uint32_t slot : m_joinedSlots) {
        if (slot < m_placeOf.size()) {
            places.push_back(m_placeOf[slot]);
        }
    }
    m_joinedSlots.clear();
    return places;
}

}  // namespace velmora
