#include "cameras/camera_list.h"

#include <algorithm>

namespace velmora {

bool IsCameraAnswer(const SearchPacket& packet) {
    // Read in place: every answer of a search passes here, twice.
    constexpr std::string_view kRejected = "Ufi";
    const auto* version = packet.bytes().data() + packet_offset::kFirmwareVersion;
    return packet.isValidAnswer() &&
           !std::equal(kRejected.begin(), kRejected.end(), version,
                       [](char wanted, std::uint8_t byte) { return std::uint8_t(wanted) == byte; });
}

std::vector<std::string_view> RowFlagNames(const RowFlags& flags) {
    std::vector<std::string_view> names;
    if (flags.sameIp) {
        names.emplace_back("same_ip");
    }
    if (flags.sameMac) {
        names.emplace_back("same_mac");
    }
    if (flags.otherSubnet) {
        names.emplace_back("other_subnet");
    }
    if (flags.twoCards) {
        names.emplace_back("two_cards");
    }
    if (flags.staleXaddr) {
        names.emplace_back("stale_xaddr");
    }
    return names;
}

IntakeVerdict CameraList::AcceptAnswer(SearchPacket& packet, CardIndex card) {
    if (!IsCameraAnswer(packet)) {
        return IntakeVerdict::kRejected;
    }
    const std::uint64_t key = MacKey(packet.macAddress());
    const std::size_t listed = m_store.size() + m_staged.size();
    if (listed == 0) {
        m_slotByMac.FindOrAdd(key, 0);
        m_staged.push_back(CameraRow{packet, {}, card, {}});
        return IntakeVerdict::kAcceptedFirst;
    }
    if (const std::uint32_t found = m_slotByMac.Find(key); found != FlatIndex::kAbsent) {
        const std::size_t slot = found;
        CameraRow& stored = slot < m_store.size() ? m_store[slot] : m_staged[slot - m_store.size()];
        if (stored.onvifOnly) {
            return JoinVelmora(slot, packet, card);
        }
        stored.record.setTag(packet.tag());
        NoteCard(stored, slot, card);
        return IntakeVerdict::kRejected;
    }
    packet.MakeAcknowledgement();
    m_slotByMac.FindOrAdd(key, static_cast<std::uint32_t>(listed));
    m_staged.push_back(CameraRow{packet, {}, card, {}});
    return IntakeVerdict::kAcceptedAcknowledged;
}

std::vector<std::size_t> CameraList::TakeRowsOnNewCards() {
    std::vector<std::size_t> places;
    places.reserve(m_slotsOnNewCards.size());
    for (const std::uint32_t slot : m_slotsOnNewCards) {
        if (slot < m_placeOf.size()) {
            places.push_back(m_placeOf[slot]);
        }
    }
    m_slotsOnNewCards.clear();
    return places;
}

std::size_t CameraList::CommitStaged(std::vector<std::size_t>* flagsChanged) {
    const std::size_t count = m_staged.size();
    const auto firstNew = static_cast<std::uint32_t>(m_store.size());
    for (CameraRow& staged : m_staged) {
        const auto slot = static_cast<std::uint32_t>(m_store.size());
        if (staged.onvifOnly) {
            staged.texts[static_cast<std::size_t>(CameraColumn::kNumber)] =
                std::to_string(m_order.size() + 1);
        } else {
            staged.texts = MakeRowTexts(staged.record, m_order.size());
            if (staged.spokeOnvif) {
                staged.texts[static_cast<std::size_t>(CameraColumn::kSource)] =
                    FormatSourceCell(true, true);
            }
        }
        const Ipv4Address address = staged.record.ipAddress();
        const CardIndex card = staged.card;
        m_store.push_back(std::move(staged));
        m_placeOf.push_back(static_cast<std::uint32_t>(m_order.size()));
        m_order.push_back(slot);
        m_ipKeyOf.push_back(AddressValue(address));
        m_nextSameIp.push_back(kNoSlot);
        m_otherSubnet.push_back(m_judging.Outside(address, card) ? 1 : 0);
        const std::uint32_t partner = JoinIpGroup(slot);
        if (flagsChanged != nullptr && partner != kNoSlot && partner < firstNew) {
            flagsChanged->push_back(m_placeOf[partner]);
        }
    }
    m_staged.clear();
    return count;
}

std::uint32_t CameraList::JoinIpGroup(std::uint32_t slot) {
    AddressGroups::Group& group = m_ipGroups[m_ipKeyOf[slot]];
    const std::uint32_t alone = group.count == 1 ? group.head : kNoSlot;
    m_nextSameIp[slot] = group.head;
    group.head = slot;
    ++group.count;
    return alone;
}

std::vector<Ipv4Subnet> CameraList::SubnetsJudging(std::size_t index) const {
    return m_judging.SubnetsFor(row(index).card);
}

std::vector<CardIndex> CameraList::CardsOf(std::size_t index) const {
    const CameraRow& shown = row(index);
    std::vector<CardIndex> cards;
    if (shown.card != 0) {
        cards.push_back(shown.card);
    }
    cards.insert(cards.end(), shown.moreCards.begin(), shown.moreCards.end());
    return cards;
}

RowFlags CameraList::flags(std::size_t index) const {
    const std::uint32_t slot = m_order[index];
    const AddressGroups::Group* group = m_ipGroups.Find(m_ipKeyOf[slot]);
    RowFlags flags;
    flags.sameIp = group != nullptr && group->count > 1;
    flags.otherSubnet = m_otherSubnet[slot] != 0;
    flags.twoCards = !m_store[slot].moreCards.empty();
    return flags;
}

std::vector<MacAddress> CameraList::SameIpMacs(std::size_t index) const {
    const std::uint32_t own = m_order[index];
    std::vector<MacAddress> macs;
    const AddressGroups::Group* group = m_ipGroups.Find(m_ipKeyOf[own]);
    if (group == nullptr) {
        return macs;
    }
    for (std::uint32_t slot = group->head; slot != kNoSlot; slot = m_nextSameIp[slot]) {
        if (slot != own) {
            macs.push_back(m_store[slot].record.macAddress());
        }
    }
    return macs;
}

void CameraList::SetLocalSubnets(std::vector<Ipv4Subnet> subnets,
                                 std::vector<std::size_t>* flagsChanged) {
    m_judging.Set({});
    m_judging.SetSubnets(std::move(subnets));
    Rejudge(flagsChanged);
}

void CameraList::SetLocalCards(LocalCards cards, std::vector<std::size_t>* flagsChanged) {
    m_judging.Set(std::move(cards));
    Rejudge(flagsChanged);
}

void CameraList::Rejudge(std::vector<std::size_t>* flagsChanged) {
    for (std::size_t slot = 0; slot < m_store.size(); ++slot) {
        const CameraRow& stored = m_store[slot];
        const std::uint8_t outside =
            m_judging.Outside(stored.record.ipAddress(), stored.card) ? 1 : 0;
        if (outside != m_otherSubnet[slot]) {
            m_otherSubnet[slot] = outside;
            if (flagsChanged != nullptr) {
                flagsChanged->push_back(m_placeOf[slot]);
            }
        }
    }
}

void CameraList::setText(std::size_t index, CameraColumn column, std::string text) {
    m_store[m_order[index]].texts[static_cast<std::size_t>(column)] = std::move(text);
}

std::size_t CameraList::FindByMac(const MacAddress& mac) const {
    const std::uint32_t found = m_slotByMac.Find(MacKey(mac));
    if (found == FlatIndex::kAbsent || found >= m_store.size()) {
        return npos;
    }
    return m_placeOf[found];
}

void CameraList::Clear() {
    m_store.clear();
    m_order.clear();
    m_placeOf.clear();
    m_staged.clear();
    m_slotsOnNewCards.clear();
    m_joinedSlots.clear();
    m_slotByMac.Clear();
    m_ipGroups.Clear();
    m_ipKeyOf.clear();
    m_nextSameIp.clear();
    m_otherSubnet.clear();
}

std::vector<std::size_t> CameraList::RemoveRows(std::vector<std::size_t> indices) {
    m_slotsOnNewCards.clear();  // slots move below; the caller took them after intake
    m_joinedSlots.clear();
    std::vector<bool> removed(m_store.size(), false);
    std::vector<std::uint32_t> touchedKeys;
    for (const std::size_t index : indices) {
        if (index < m_order.size()) {
            removed[m_order[index]] = true;
            touchedKeys.push_back(m_ipKeyOf[m_order[index]]);
        }
    }
    // Close the gaps in the store, keeping the listed order of what remains.
    constexpr std::uint32_t kGone = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> newSlot(m_store.size(), kGone);
    std::size_t out = 0;
    for (std::size_t slot = 0; slot < m_store.size(); ++slot) {
        if (removed[slot]) {
            continue;
        }
        if (out != slot) {
            m_store[out] = std::move(m_store[slot]);
            m_ipKeyOf[out] = m_ipKeyOf[slot];
            m_otherSubnet[out] = m_otherSubnet[slot];
        }
        newSlot[slot] = static_cast<std::uint32_t>(out++);
    }
    m_store.resize(out);
    m_ipKeyOf.resize(out);
    m_otherSubnet.resize(out);
    std::vector<std::uint32_t> order;
    order.reserve(out);
    for (const std::uint32_t slot : m_order) {
        if (newSlot[slot] != kGone) {
            order.push_back(newSlot[slot]);
        }
    }
    m_order = std::move(order);
    // The index keeps no removed keys: it is made again for what stays.
    m_slotByMac.Clear();
    for (std::size_t slot = 0; slot < m_store.size() + m_staged.size(); ++slot) {
        const CameraRow& row = slot < m_store.size() ? m_store[slot] : m_staged[slot - out];
        m_slotByMac.FindOrAdd(MacKey(row.record.macAddress()), static_cast<std::uint32_t>(slot));
    }
    RebuildPlaces();
    return RegroupAfterRemoval(touchedKeys);
}

std::vector<std::size_t> CameraList::RegroupAfterRemoval(
    const std::vector<std::uint32_t>& touchedKeys) {
    // Removal already costs a pass over the rows; the address groups are rebuilt in it.
    std::unordered_map<std::uint32_t, std::uint32_t> countBefore;
    for (const std::uint32_t key : touchedKeys) {
        const AddressGroups::Group* group = m_ipGroups.Find(key);
        countBefore.emplace(key, group != nullptr ? group->count : 0);
    }
    m_ipGroups.Clear();
    m_nextSameIp.assign(m_store.size(), kNoSlot);
    for (std::uint32_t slot = 0; slot < m_store.size(); ++slot) {
        JoinIpGroup(slot);
    }
    std::vector<std::size_t> flagsChanged;
    for (const auto& [key, before] : countBefore) {
        const AddressGroups::Group* group = m_ipGroups.Find(key);
        if (before > 1 && group != nullptr && group->count == 1) {
            flagsChanged.push_back(m_placeOf[group->head]);
        }
    }
    return flagsChanged;
}

void CameraList::Reorder(const std::vector<std::size_t>& order) {
    std::vector<std::uint32_t> reordered(order.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
        reordered[place] = m_order[order[place]];
    }
    m_order = std::move(reordered);
    RebuildPlaces();
}

void CameraList::RebuildPlaces() {
    m_placeOf.assign(m_store.size(), 0);
    for (std::size_t place = 0; place < m_order.size(); ++place) {
        m_placeOf[m_order[place]] = static_cast<std::uint32_t>(place);
    }
}

}  // namespace velmora
