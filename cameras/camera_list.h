#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cameras/address_groups.h"
#include "cameras/camera_columns.h"
#include "cameras/card_judging.h"
#include "cameras/flat_index.h"
#include "protocol/ipv4_subnet.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// One listed camera: its first accepted answer (op and tag may change later),
// the texts written once when it was listed, and the cards it answered on:
// that of its first answer, which its requests go out of, then any other.
struct CameraRow {
    SearchPacket record;
    CameraRowTexts texts;
    CardIndex card = 0;
    std::vector<CardIndex> moreCards;
    bool onvifOnly = false;   // listed from ONVIF: no Velmora answer yet
    bool spokeOnvif = false;  // its SRC cell says so

    const std::string& text(CameraColumn column) const {
        return texts[static_cast<std::size_t>(column)];
    }
};

// Conflicts a row shows: another row answers with the same IP address, two
// devices answer with its MAC, the address lies outside the subnets of the
// card it answered on, or the camera answered on two cards (both reach one
// network).
struct RowFlags {
    bool sameIp = false;
    bool sameMac = false;
    bool otherSubnet = false;
    bool twoCards = false;
    bool staleXaddr = false;  // ONVIF: its XAddrs name another host than the one that replied

    friend bool operator==(const RowFlags&, const RowFlags&) = default;
};

// The names every JSON row carries in "flags": "same_ip", "same_mac",
// "other_subnet", "two_cards", "stale_xaddr", in this order.
std::vector<std::string_view> RowFlagNames(const RowFlags& flags);

// Whether an answer is a camera's answer to list: op 2, magic "strx", and not
// a "Ufi" version.
bool IsCameraAnswer(const SearchPacket& packet);

enum class IntakeVerdict {
    kRejected,
    kAcceptedFirst,         // the first camera of an empty table: no acknowledgement
    kAcceptedAcknowledged,  // the packet now carries op 3 and must be sent back
    // A row listed from ONVIF answered by Velmora's record: the row holds it
    // now (its texts changed) and, as a new camera would be, it is
    // acknowledged unless it is the table's only row.
    kJoined,
    kJoinedAcknowledged,
};

// Whether the packet carries op 3 and must be sent back.
constexpr bool Acknowledges(IntakeVerdict verdict) {
    return verdict == IntakeVerdict::kAcceptedAcknowledged ||
           verdict == IntakeVerdict::kJoinedAcknowledged;
}

// The rows of the camera table by value, with a MAC index kept in step so that
// the duplicate check costs O(1) per answer. Accepted answers are staged and
// appended together, so that a view can be told of a whole batch at once.
// Rows stay where they were stored; the shown order is a list of slots, so a
// sort moves four bytes per row instead of whole rows.
class CameraList final {
  public:
    // Checks one answer, which came on `card`, against the listed and staged
    // cameras. A repeat only refreshes the stored tag and notes a card not seen
    // before. On acceptance the packet is staged as a new row.
    IntakeVerdict AcceptAnswer(SearchPacket& packet, CardIndex card = 0);
    // An ONVIF device's record (cameras/onvif_record) with the cells that say
    // what ONVIF said: a new MAC is staged as a row, never acknowledged; a
    // listed one only notes its card. kAcceptedFirst when staged.
    IntakeVerdict AcceptOnvif(const SearchPacket& record, const CameraRowTexts& texts,
                              CardIndex card = 0);
    // The listed rows whose texts or flags a Velmora answer of an ONVIF row
    // changed since the last call, in shown places.
    std::vector<std::size_t> TakeJoinedRows();
    // The listed rows that a repeat showed on a further card since the last
    // call (their two-cards flag came on).
    std::vector<std::size_t> TakeRowsOnNewCards();
    std::size_t stagedCount() const { return m_staged.size(); }
    // Appends the staged rows; returns how many. `flagsChanged`, when given,
    // receives the rows listed before whose flags the new rows changed (the
    // first partner of a new same-IP pair).
    std::size_t CommitStaged(std::vector<std::size_t>* flagsChanged = nullptr);

    // Kept in step with every intake, removal and clear through a hash by
    // address, so a row's flags cost O(1).
    RowFlags flags(std::size_t index) const;
    // The MACs of the other rows with this row's address, in no set order.
    std::vector<MacAddress> SameIpMacs(std::size_t index) const;
    // Every subnet of this PC counts for every row. An empty list raises no
    // other-subnet flag. Rows whose flag changed are appended to
    // `flagsChanged` when given.
    void SetLocalSubnets(std::vector<Ipv4Subnet> subnets,
                         std::vector<std::size_t>* flagsChanged = nullptr);
    // The cards searched from: a row is judged by the subnets of the card it
    // answered on (by all of them when that card is not among these), and
    // every card's name is known for the rows.
    void SetLocalCards(LocalCards cards, std::vector<std::size_t>* flagsChanged = nullptr);
    const std::vector<Ipv4Subnet>& localSubnets() const { return m_judging.subnets(); }
    // The subnets a row's address is judged by.
    std::vector<Ipv4Subnet> SubnetsJudging(std::size_t index) const;
    // A card's name, chosen or left out, or empty when not known.
    std::string_view CardName(CardIndex card) const { return m_judging.Name(card); }
    const CardJudging& cardJudging() const { return m_judging; }
    // The row's cards, the first answer's first.
    std::vector<CardIndex> CardsOf(std::size_t index) const;

    // Rows by their place in the shown order.
    std::size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }
    const CameraRow& row(std::size_t index) const { return m_store[m_order[index]]; }
    SearchPacket& record(std::size_t index) { return m_store[m_order[index]].record; }
    // Every row in the shown order, for range-for.
    class RowIterator final {
      public:
        RowIterator(const CameraList& list, std::size_t index) : m_list(&list), m_index(index) {}
        const CameraRow& operator*() const { return m_list->row(m_index); }
        RowIterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator!=(const RowIterator& other) const { return m_index != other.m_index; }

      private:
        const CameraList* m_list;
        std::size_t m_index;
    };
    struct RowRange {
        const CameraList& list;
        RowIterator begin() const { return {list, 0}; }
        RowIterator end() const { return {list, list.size()}; }
    };
    RowRange rows() const { return {*this}; }

    void setText(std::size_t index, CameraColumn column, std::string text);

    // Row of a listed camera, or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t FindByMac(const MacAddress& mac) const;

    void Clear();
    // Removes the rows at the given indices (any order, repeats allowed).
    // Returns the remaining rows whose same-IP flag went off.
    std::vector<std::size_t> RemoveRows(std::vector<std::size_t> indices);
    // Puts the rows in the given order: order[i] is the old index of new row i.
    void Reorder(const std::vector<std::size_t>& order);

  private:
    void RebuildPlaces();
    // Rebuilds the address groups after a removal; the rows whose group of the
    // touched addresses fell to one camera.
    std::vector<std::size_t> RegroupAfterRemoval(const std::vector<std::uint32_t>& touchedKeys);
    // Adds a committed slot to its address group; returns the slot that was
    // alone in the group before, or kNoSlot.
    std::uint32_t JoinIpGroup(std::uint32_t slot);
    void Rejudge(std::vector<std::size_t>* flagsChanged);
    IntakeVerdict JoinVelmora(std::size_t slot, SearchPacket& packet, CardIndex card);
    void NoteCard(CameraRow& stored, std::size_t slot, CardIndex card);

    static constexpr std::uint32_t kNoSlot = AddressGroups::kNoSlot;

    std::vector<CameraRow> m_store;        // by slot, in the order they were listed
    std::vector<std::uint32_t> m_order;    // shown place -> slot
    std::vector<std::uint32_t> m_placeOf;  // slot -> shown place
    std::vector<CameraRow> m_staged;       // texts are written when committed
    std::vector<std::uint32_t> m_slotsOnNewCards;
    std::vector<std::uint32_t> m_joinedSlots;
    FlatIndex m_slotByMac;                    // slot, or past the end if staged
    AddressGroups m_ipGroups;                 // the slots of a group chain through m_nextSameIp
    std::vector<std::uint32_t> m_ipKeyOf;     // slot -> address value
    std::vector<std::uint32_t> m_nextSameIp;  // slot -> next slot, or kNoSlot
    std::vector<std::uint8_t> m_otherSubnet;  // slot -> flag
    CardJudging m_judging;
};

}  // namespace velmora
