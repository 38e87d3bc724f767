#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cameras/camera_columns.h"
#include "cameras/camera_list.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

enum class WatchEventKind : std::uint8_t {
    kAppeared,
    kChanged,
    kLeft,
    kBack,
    kConflict,
    kConflictCleared,
    kOverflow,
};
inline constexpr std::size_t kWatchEventKindCount = 7;

// "appeared", "changed", "left", "back", "conflict", "conflict_cleared", "overflow".
std::string_view WatchEventName(WatchEventKind kind);

// One field of a camera's row that an answer showed changed, by its JSON key.
struct WatchFieldChange {
    std::string_view key;
    std::string before;
    std::string after;
};

// What a watch saw happen to one camera. Which members mean something depends
// on the kind: the answer and its texts for appeared and back, the changes for
// changed, the flag and its partners for conflict and conflict_cleared.
struct WatchEvent {
    WatchEventKind kind = WatchEventKind::kAppeared;
    MacAddress mac{};
    SearchPacket record;   // the camera's latest answer
    CameraRowTexts texts;  // appeared: the row as a search would list it
    CardIndex card = 0;
    RowFlags flags;
    std::vector<WatchFieldChange> changes;
    // back: how long no answer came; left: how long it had been silent.
    std::chrono::milliseconds silent{0};
    // back: whether the run time shows a restart; unknown when an answer carried none.
    std::optional<bool> restarted;
    std::string_view flag;         // "same_ip", "other_subnet" or "two_cards"
    std::vector<MacAddress> with;  // same_ip: the other cameras with that address
};

// The cameras of a site as a watch follows them, keyed by MAC, from a stream
// of answers that are never acknowledged. The clock is given with each call
// (the time since the watch began), so tests step it. Unlike CameraList, a
// camera's row follows its latest answer, and a camera can leave and come back.
class CameraWatch final {
  public:
    using Clock = std::chrono::milliseconds;

    explicit CameraWatch(std::chrono::milliseconds leftAfter) : m_leftAfter(leftAfter) {}

    // The cards searched from, for the other-subnet flag and the cards' names.
    void SetLocalCards(LocalCards cards, std::vector<WatchEvent>& out);
    // One answer that came on `card`; appends what it showed happened.
    void TakeAnswer(const SearchPacket& packet, CardIndex card, Clock now,
                    std::vector<WatchEvent>& out);
    // Cameras silent for `leftAfter` leave; cards not heard for as long are
    // forgotten (the two-cards flag may clear).
    void Sweep(Clock now, std::vector<WatchEvent>& out);

    std::size_t seen() const { return m_cameras.size(); }
    std::size_t present() const { return m_present; }
    std::string_view CardName(CardIndex card) const;

  private:
    struct HeardCard {
        CardIndex card;
        Clock last;
    };
    struct Watched {
        SearchPacket record;
        std::size_t number = 0;  // the order it first appeared in, from 0
        CardIndex card = 0;      // of its first answer since it appeared or came back
        std::vector<HeardCard> cards;
        Clock lastHeard{0};
        bool present = true;
        RowFlags flags;
    };

    void JoinIpGroup(std::uint64_t key, const Ipv4Address& address);
    void LeaveIpGroup(std::uint64_t key, const Ipv4Address& address);
    // Judges the camera's flags again and appends a conflict event per flag
    // that came on, a cleared one per flag that went off.
    void Rejudge(std::uint64_t key, Watched& camera, std::vector<WatchEvent>& out);
    void RejudgeIpGroup(const Ipv4Address& address, std::vector<WatchEvent>& out);
    bool OutsideLocalSubnets(const Ipv4Address& address, CardIndex card) const;
    std::vector<MacAddress> SameIpPartners(std::uint64_t key, const Ipv4Address& address) const;

    std::chrono::milliseconds m_leftAfter;
    std::unordered_map<std::uint64_t, Watched> m_cameras;
    // The present cameras by address, for the same-IP flag.
    std::unordered_map<std::uint32_t, std::vector<std::uint64_t>> m_byAddress;
    std::size_t m_present = 0;
    LocalCards m_cards;
    std::vector<Ipv4Subnet> m_localSubnets;
};

// Whether a camera restarted between two answers `elapsed` apart, by their
// run times: it did when the later one counts clearly less than the earlier
// one plus the time between. Unknown when either answer carries no run time.
std::optional<bool> RunTimeRestarted(const SearchPacket& before, const SearchPacket& after,
                                     std::chrono::milliseconds elapsed);

}  // namespace velmora
